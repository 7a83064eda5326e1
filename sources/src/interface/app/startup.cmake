# The desktop program Pelorix: its start-up steps and application object in a
# library the tests link, and the program itself, built into bin/ beside
# Pelorix_cmd so that "<application folder>/../resources" is the build's
# resources folder, and installed beside the installed resources folder.
add_library(pelorix_app_startup STATIC
  MainWindowStart.cpp
  MyQApplication.cpp
  ProgramStartup.cpp
  ResourcesFolder.cpp
  StartupOptions.cpp
  StopSignals.cpp)
target_include_directories(pelorix_app_startup PUBLIC ${PELORIX_SOURCES_DIR})
target_link_libraries(pelorix_app_startup PUBLIC pelorix_app_logging pelorix_app_update pelorix_shell
  pelorix_widgets Boost::program_options Boost::locale Qt5::Widgets)

add_executable(Pelorix PelorixMain.cpp)
target_link_libraries(Pelorix PRIVATE pelorix_app_startup pelorix_resources)
add_dependencies(Pelorix resources)
# Beside the resources folder (tools/resources installs all of it); the CUDA
# runtime's folder stays on the installed program's run path.
set_target_properties(Pelorix PROPERTIES INSTALL_RPATH_USE_LINK_PATH TRUE)
install(TARGETS Pelorix RUNTIME DESTINATION bin)

if(PELORIX_BUILD_TESTS)
  # The application object replaces QApplication in its tests' main.
  add_library(pelorix_app_object_testmain STATIC MyQApplicationTestMain.cpp)
  target_link_libraries(pelorix_app_object_testmain PUBLIC pelorix_app_startup pelorix_testing)

  pelorix_add_tests(pelorix_app_object_tests
    SOURCES MyQApplication_test.cpp
    LIBS pelorix_app_startup pelorix_testing
    LABELS gui
    MAIN pelorix_app_object_testmain)

  pelorix_add_gui_tests(pelorix_app_startup_tests
    SOURCES ProgramStartup_test.cpp StartupOptions_test.cpp ResourcesFolder_test.cpp MainWindowStart_test.cpp
      PelorixProgram_test.cpp InterruptedRun_test.cpp SignalWithBox_test.cpp SignalWhileReading_test.cpp
    LIBS pelorix_app_startup pelorix_app_update_testing pelorix_shell_testing
    DISPLAY)
  target_compile_definitions(pelorix_app_startup_tests PRIVATE PELORIX_PROGRAM="$<TARGET_FILE:Pelorix>"
    PELORIX_INTERRUPTED_RUN_PROGRAM="$<TARGET_FILE:pelorix_interrupted_run_program>"
    PELORIX_SIGNAL_WITH_BOX_PROGRAM="$<TARGET_FILE:pelorix_signal_with_box_program>"
    PELORIX_SIGNAL_WHILE_READING_PROGRAM="$<TARGET_FILE:pelorix_signal_while_reading_program>")
  add_dependencies(pelorix_app_startup_tests Pelorix pelorix_interrupted_run_program pelorix_signal_with_box_program
    pelorix_signal_while_reading_program)

  # The program with a box open; the test of SIGINT and SIGTERM over a box runs it.
  add_executable(pelorix_signal_with_box_program SignalWithBoxProgram_test.cpp)
  target_link_libraries(pelorix_signal_with_box_program PRIVATE pelorix_app_startup pelorix_shell_testing)
  target_compile_definitions(pelorix_signal_with_box_program PRIVATE PELORIX_RESOURCES_DIR="${PELORIX_RESOURCES_DIR}")
  set_target_properties(pelorix_signal_with_box_program PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

  # The program reading the project it opens, slowly; the test of SIGINT and SIGTERM during the read runs it.
  add_executable(pelorix_signal_while_reading_program SignalWhileReadingProgram_test.cpp)
  target_link_libraries(pelorix_signal_while_reading_program PRIVATE pelorix_app_startup pelorix_shell_testing)
  target_compile_definitions(pelorix_signal_while_reading_program PRIVATE
    PELORIX_RESOURCES_DIR="${PELORIX_RESOURCES_DIR}")
  set_target_properties(pelorix_signal_while_reading_program PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

  # The program with a run under way; the test of SIGINT and SIGTERM during a run runs it.
  add_executable(pelorix_interrupted_run_program InterruptedRunProgram_test.cpp)
  target_link_libraries(pelorix_interrupted_run_program PRIVATE pelorix_app_startup pelorix_shell_testing)
  target_compile_definitions(pelorix_interrupted_run_program PRIVATE PELORIX_RESOURCES_DIR="${PELORIX_RESOURCES_DIR}")
  set_target_properties(pelorix_interrupted_run_program PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

  # A program whose work outlives its event loop; the test of the program's end runs it.
  add_executable(pelorix_running_work_program RunningWorkProgram_test.cpp)
  target_link_libraries(pelorix_running_work_program PRIVATE pelorix_app_startup)
  pelorix_add_tests(pelorix_program_end_tests
    SOURCES ProgramEnd_test.cpp
    LIBS pelorix_testing Qt5::Core
    LABELS gui
    DEFINITIONS PELORIX_RUNNING_WORK_PROGRAM="$<TARGET_FILE:pelorix_running_work_program>"
    DEPENDS pelorix_running_work_program)
endif()
