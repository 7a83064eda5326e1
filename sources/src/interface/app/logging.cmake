# Logging of the desktop program: per-run log files, crash dumps and the
# processing of earlier runs' dumps. The program Pelorix links it; the console
# program does not (it writes no log file).
add_library(pelorix_app_logging STATIC
  AppDataDirectory.cpp
  CrashDump.cpp
  CrashDumpProcessing.cpp
  LogSinks.cpp
  Logging.cpp
  ModuleMap.cpp
  RunFiles.cpp
  StackNames.cpp)
target_include_directories(pelorix_app_logging PUBLIC ${PELORIX_SOURCES_DIR})
target_link_libraries(pelorix_app_logging PUBLIC kvr_core Qt5::Core ${CMAKE_DL_LIBS})
# CrashDump.cpp defines pthread_create, which gives every thread of the program
# an alternate signal stack: the programs export it, so that the libraries'
# threads (Qt, the standard library, OpenMP) are started through it too.
target_link_options(pelorix_app_logging INTERFACE "LINKER:--export-dynamic-symbol=pthread_create")

if(PELORIX_BUILD_TESTS)
  # A stand-in for the program's start that the tests run as a child process.
  add_executable(pelorix_logging_probe LoggingProbe.cpp)
  target_link_libraries(pelorix_logging_probe PRIVATE pelorix_app_logging)
  set_target_properties(pelorix_logging_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

  pelorix_add_tests(pelorix_app_logging_tests
    SOURCES AppLogging_test.cpp LoggingRuns_test.cpp RunFiles_test.cpp StackNames_test.cpp
    LIBS pelorix_app_logging)
  target_compile_definitions(pelorix_app_logging_tests PRIVATE
    PELORIX_LOGGING_PROBE="$<TARGET_FILE:pelorix_logging_probe>")
  add_dependencies(pelorix_app_logging_tests pelorix_logging_probe)
endif()
