# The order of autosave names and the application style.
target_sources(pelorix_shell PRIVATE AutosaveNames.cpp KelvaraQStyle.cpp)

pelorix_add_gui_tests(pelorix_shell_helpers_tests
  SOURCES AutosaveNames_test.cpp KelvaraQStyle_test.cpp
  LIBS pelorix_shell)
