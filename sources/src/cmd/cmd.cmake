# The console program Pelorix_cmd.
add_library(pelorix_cmdlib STATIC CmdOptions.cpp ConsoleProgress.cpp Interrupts.cpp MatrixList.cpp RunSummary.cpp)
target_include_directories(pelorix_cmdlib PUBLIC ${PELORIX_SOURCES_DIR})
target_link_libraries(pelorix_cmdlib PUBLIC kvr_core Boost::program_options glm::glm)

# A program held up in a write into a pipe, taking the signals as Pelorix_cmd does.
add_executable(pelorix_interrupts_probe InterruptsProbe_test.cpp)
target_link_libraries(pelorix_interrupts_probe PRIVATE pelorix_cmdlib)
set_target_properties(pelorix_interrupts_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

pelorix_add_tests(pelorix_cmd_unit_tests
  SOURCES ConsoleProgress_test.cpp CmdOptions_test.cpp Interrupts_test.cpp
  LIBS pelorix_cmdlib
  DEFINITIONS PELORIX_INTERRUPTS_PROBE="$<TARGET_FILE:pelorix_interrupts_probe>"
  DEPENDS pelorix_interrupts_probe)

# The text tables of both programs, given files of another kind.
pelorix_add_tests(pelorix_text_inputs_tests
  SOURCES TextInputs_test.cpp
  LIBS pelorix_cmdlib pelorix_world pelorix_source)

# Every reader of a file a user names, in one table with its bounds.
add_library(pelorix_userfiles STATIC UserFileReaders.cpp)
target_link_libraries(pelorix_userfiles PUBLIC pelorix_cmdlib pelorix_source pelorix_world kvr_mesh kvr_image)

if(PELORIX_BUILD_TESTS)
  # One reader of the table reading one file, in a child of the test below.
  add_executable(pelorix_user_file_probe UserFileProbe_test.cpp)
  target_link_libraries(pelorix_user_file_probe PRIVATE pelorix_userfiles kvr_testsupport)
  set_target_properties(pelorix_user_file_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endif()

# Every reader of the table given hostile files, each read in the probe under limits.
pelorix_add_tests(pelorix_user_file_tests
  SOURCES UserFileReaders_test.cpp
  LIBS pelorix_userfiles
  DEFINITIONS PELORIX_USER_FILE_PROBE="$<TARGET_FILE:pelorix_user_file_probe>"
  DEPENDS pelorix_user_file_probe resources)

add_executable(Pelorix_cmd CmdMain.cpp CmdRun.cpp)
target_link_libraries(Pelorix_cmd PRIVATE pelorix_cmdlib pelorix_runs pelorix_renderer pelorix_world)
add_dependencies(Pelorix_cmd resources_examples)
# Installed into bin/, beside the resources folder (tools/resources). The link
# folders outside the system's (the CUDA runtime's) stay on its run path.
set_target_properties(Pelorix_cmd PROPERTIES INSTALL_RPATH_USE_LINK_PATH TRUE)
install(TARGETS Pelorix_cmd RUNTIME DESTINATION bin)

# The program itself, run as a user would (exit codes, outputs).
pelorix_add_tests(pelorix_cmd_tests
  SOURCES CmdProgram_test.cpp CmdSharedMachine_test.cpp
  LIBS pelorix_world pelorix_renderer pelorix_runs
  DEFINITIONS PELORIX_CMD="$<TARGET_FILE:Pelorix_cmd>"
  DEPENDS Pelorix_cmd)
