# The page of one subcomponent: the component form and its sections given the
# subcomponent's body.
target_sources(pelorix_editors PRIVATE SubComponentWidget.cpp)

pelorix_add_gui_tests(pelorix_subcomponent_page_tests
  SOURCES ComponentTestSupport_test.cpp SubComponentWidget_test.cpp
  LIBS pelorix_editors_testing pelorix_document)

pelorix_add_gui_tests(pelorix_subcomponent_page_display_tests
  SOURCES ComponentTestSupport_test.cpp SubComponentScreenshot_test.cpp
  LIBS pelorix_editors_testing
  DISPLAY)
