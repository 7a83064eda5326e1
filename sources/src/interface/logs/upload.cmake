# The client of the log server.
target_sources(pelorix_logs PRIVATE
  UploadFileOverTcp.cpp
  UploadHeaders.cpp)

pelorix_add_gui_tests(pelorix_log_upload_tests
  SOURCES UploadFileOverTcp_test.cpp
  LIBS pelorix_logs_testing)
