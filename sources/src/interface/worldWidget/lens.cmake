# The lens page ("Lens"), flat panel included.
target_sources(pelorix_editors PRIVATE LensWidget.cpp LensForm.ui)

pelorix_add_gui_tests(pelorix_lens_page_tests
  SOURCES LensWidget_test.cpp
  LIBS pelorix_editors_testing)

pelorix_add_gui_tests(pelorix_lens_page_display_tests
  SOURCES LensScreenshot_test.cpp
  LIBS pelorix_editors_testing
  DISPLAY)
