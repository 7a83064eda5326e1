# The dialog that sends or saves earlier runs' logs.
target_sources(pelorix_logs PRIVATE
  LogListing.cpp
  LogSendingDialog.cpp
  LogSendingDialog.ui
  LogServerSettings.cpp
  UserName.cpp)

pelorix_add_gui_tests(pelorix_log_sending_tests
  SOURCES LogSendingDialog_test.cpp LogListing_test.cpp UserName_test.cpp
  LIBS pelorix_logs_testing pelorix_resources)

pelorix_add_gui_tests(pelorix_logs_display_tests
  SOURCES LogsScreenshot_test.cpp
  LIBS pelorix_logs_testing pelorix_resources
  DISPLAY)
