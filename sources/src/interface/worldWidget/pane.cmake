# The properties pane below the scene tree: one page of the selected item at a
# time, or the tool bar of the Sample item and of multi-selections.
target_sources(pelorix_editors PRIVATE SceneElementPropertiesWidget.cpp)

pelorix_add_gui_tests(pelorix_properties_pane_tests
  SOURCES ComponentTestSupport_test.cpp PropertiesPaneTestSupport_test.cpp SceneElementPropertiesWidget_test.cpp
  LIBS pelorix_editors_testing)

pelorix_add_gui_tests(pelorix_properties_pane_display_tests
  SOURCES ComponentTestSupport_test.cpp PropertiesPaneTestSupport_test.cpp PropertiesPaneScreenshot_test.cpp
  LIBS pelorix_editors_testing
  DISPLAY)
