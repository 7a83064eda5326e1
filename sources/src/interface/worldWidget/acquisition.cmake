# The geometry and acquisition page ("Acquisition Setup").
target_sources(pelorix_editors PRIVATE AcquisitionChainWidget.cpp AcquisitionChainForm.ui)

pelorix_add_gui_tests(pelorix_acquisition_page_tests
  SOURCES AcquisitionChainWidget_test.cpp
  LIBS pelorix_editors_testing)

# The page in French reads the build's catalogue.
pelorix_add_gui_tests(pelorix_acquisition_page_display_tests
  SOURCES AcquisitionChainScreenshot_test.cpp
  LIBS pelorix_editors_testing
  DISPLAY
  DEPENDS resources_i18n)
