# The detector blur page ("PSF").
target_sources(pelorix_editors PRIVATE PSFWidget.cpp PSFForm.ui)

pelorix_add_gui_tests(pelorix_psf_page_tests
  SOURCES PSFWidget_test.cpp
  LIBS pelorix_editors_testing)

pelorix_add_gui_tests(pelorix_psf_page_display_tests
  SOURCES PSFScreenshot_test.cpp
  LIBS pelorix_editors_testing
  DISPLAY)
