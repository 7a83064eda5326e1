# Every numeric field of every page typed back: the project as the file held
# it, on the build's resources (every element, the tube tables and spectra).
pelorix_add_gui_tests(pelorix_main_window_typed_back_tests
  SOURCES MainWindowTypedBackSweep_test.cpp
  LIBS pelorix_shell_testing
  MAIN pelorix_scene3d_testmain
  DEPENDS resources resources_examples
  DISPLAY)
pelorix_tests_run_alone(pelorix_main_window_typed_back_tests)
