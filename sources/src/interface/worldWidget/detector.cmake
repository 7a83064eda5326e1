# The detector assembly page ("Detector") and its name dialog.
target_sources(pelorix_editors PRIVATE DetectorWidget.cpp DetectorForm.ui DetectorTypeWidget.cpp DetectorTypeForm.ui)

pelorix_add_gui_tests(pelorix_detector_page_tests
  SOURCES DetectorWidget_test.cpp
  LIBS pelorix_editors_testing pelorix_document)

pelorix_add_gui_tests(pelorix_detector_page_display_tests
  SOURCES DetectorScreenshot_test.cpp
  LIBS pelorix_editors_testing
  DISPLAY)
