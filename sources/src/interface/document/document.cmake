# The debounce of the undo history and the document.
target_sources(pelorix_document PRIVATE Debounce.cpp FolderWatch.cpp ProjectDocument.cpp ProjectHistory.cpp ProjectionFiles.cpp RunState.cpp
  SceneDifference.cpp SeriesWords.cpp Staleness.cpp)

pelorix_add_gui_tests(pelorix_document_tests
  SOURCES Debounce_test.cpp FolderWatch_test.cpp ProjectDocument_test.cpp ProjectionFiles_test.cpp RunState_test.cpp
    SceneDifference_test.cpp SeriesWords_test.cpp Staleness_test.cpp
  LIBS pelorix_document
  # The French catalogue the state's words are checked in.
  DEPENDS resources_i18n)
