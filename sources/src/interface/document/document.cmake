# The debounce of the undo history and the document, the difference a change
# is decided on and the gate that decides whether it may go.
target_sources(pelorix_document PRIVATE ChangeGate.cpp Debounce.cpp FolderWatch.cpp HistoryState.cpp NewestJob.cpp ProjectDocument.cpp ProjectHistory.cpp ProjectionFiles.cpp RunState.cpp StateDigests.cpp
  RecordWords.cpp SceneDifference.cpp SeriesWords.cpp Staleness.cpp StateDifference.cpp)

pelorix_add_gui_tests(pelorix_document_tests
  SOURCES ChangeGate_test.cpp DeletionGuards_test.cpp Debounce_test.cpp FolderWatch_test.cpp NewestJob_test.cpp ProjectDocument_test.cpp ProjectionFiles_test.cpp RunState_test.cpp StateDigests_test.cpp
    RecordWords_test.cpp SceneDifference_test.cpp SeriesWords_test.cpp Staleness_test.cpp StateDifference_test.cpp
  LIBS pelorix_document
  # The French catalogue the state's words are checked in.
  DEPENDS resources_i18n)
