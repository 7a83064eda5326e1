# The scintillator page ("Scintillator").
target_sources(pelorix_editors PRIVATE ScintillatorWidget.cpp ScintillatorForm.ui)

pelorix_add_gui_tests(pelorix_scintillator_page_tests
  SOURCES ScintillatorWidget_test.cpp
  LIBS pelorix_editors_testing)

pelorix_add_gui_tests(pelorix_scintillator_page_display_tests
  SOURCES ScintillatorScreenshot_test.cpp
  LIBS pelorix_editors_testing
  DISPLAY)
