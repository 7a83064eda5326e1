# The console program Pelorix_cmd.
add_library(pelorix_cmdlib STATIC CmdOptions.cpp ConsoleProgress.cpp Interrupts.cpp MatrixList.cpp)
target_include_directories(pelorix_cmdlib PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(pelorix_cmdlib PUBLIC kvr_core Boost::program_options glm::glm)

pelorix_add_tests(pelorix_cmd_unit_tests
  SOURCES ConsoleProgress_test.cpp CmdOptions_test.cpp
  LIBS pelorix_cmdlib)

if(TARGET pelorix_runs AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/CmdRun.cpp)
  add_executable(Pelorix_cmd CmdMain.cpp CmdRun.cpp)
  target_link_libraries(Pelorix_cmd PRIVATE pelorix_cmdlib pelorix_runs pelorix_renderer pelorix_world)
  add_dependencies(Pelorix_cmd resources_examples)
  # Beside the installed resources folder, as in the build tree.
  install(TARGETS Pelorix_cmd RUNTIME DESTINATION bin)

  # The program itself, run as a user would (exit codes, outputs).
  pelorix_add_tests(pelorix_cmd_tests
    SOURCES CmdProgram_test.cpp
    LIBS pelorix_world pelorix_renderer)
  if(TARGET pelorix_cmd_tests)
    target_compile_definitions(pelorix_cmd_tests PRIVATE PELORIX_CMD="$<TARGET_FILE:Pelorix_cmd>")
    add_dependencies(pelorix_cmd_tests Pelorix_cmd)
  endif()
endif()
