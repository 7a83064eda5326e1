# The viewer of the running program's log.
target_sources(pelorix_logs PRIVATE
  LogsFolder.cpp
  LogTail.cpp
  LogViewerDialog.cpp
  LogViewerForm.ui)

pelorix_add_gui_tests(pelorix_log_viewer_tests
  SOURCES LogViewer_test.cpp
  LIBS pelorix_logs_testing)
