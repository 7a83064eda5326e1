# The console program Pelorix_cmd.
add_library(pelorix_cmdlib STATIC CmdOptions.cpp ConsoleProgress.cpp Interrupts.cpp MatrixList.cpp)
target_include_directories(pelorix_cmdlib PUBLIC ${PELORIX_SOURCES_DIR})
target_link_libraries(pelorix_cmdlib PUBLIC kvr_core Boost::program_options glm::glm)

pelorix_add_tests(pelorix_cmd_unit_tests
  SOURCES ConsoleProgress_test.cpp CmdOptions_test.cpp
  LIBS pelorix_cmdlib)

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
