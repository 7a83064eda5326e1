# The acceptance program, its fixture and the scenarios of the project, the
# sample, the source and spectrum, the preview and the project's life; the
# process-level check starts the built program itself. It runs on the X
# server of the test command (label "display") and skips without one; label
# "acceptance" selects it alone. Fragments after this one add their scenarios
# with target_sources(pelorix_acceptance_tests PRIVATE ...).
if(NOT PELORIX_BUILD_TESTS)
  return()
endif()

pelorix_add_gui_tests(pelorix_acceptance_tests
  SOURCES
    AcceptanceSupport_test.cpp
    ProjectAndSample_test.cpp
    SourceAndSpectrum_test.cpp
    Preview_test.cpp
    ProjectLife_test.cpp
    ProgramProcess_test.cpp
  LIBS pelorix_shell_testing pelorix_editors_testing pelorix_logs pelorix_app_logging
  LABELS acceptance
  MAIN pelorix_scene3d_testmain
  DISPLAY)
# Wheel events are sent through the window system interface, as a mouse sends them.
target_include_directories(pelorix_acceptance_tests PRIVATE ${Qt5Gui_PRIVATE_INCLUDE_DIRS})
target_compile_definitions(pelorix_acceptance_tests PRIVATE
  PELORIX_ACCEPTANCE_SHOTS_DIR="${CMAKE_BINARY_DIR}/acceptance"
  PELORIX_PROGRAM="$<TARGET_FILE:Pelorix>")
add_dependencies(pelorix_acceptance_tests Pelorix resources resources_examples)

# A time-out of its own: a scenario runs whole acquisitions, longer than a unit
# test but bounded, so a hung run fails instead of holding the suite. Each case
# runs alone: its pictures are read from the X server's screen, where a window
# of a test running beside it would cover the main window (and the process
# check grabs the whole screen).
set(_acceptance_timeout_script ${CMAKE_CURRENT_BINARY_DIR}/pelorix_acceptance_tests_timeout.cmake)
file(WRITE ${_acceptance_timeout_script}
  "if(pelorix_acceptance_tests_TESTS)\n"
  "  set_tests_properties(\${pelorix_acceptance_tests_TESTS} PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)\n"
  "endif()\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_acceptance_timeout_script})
