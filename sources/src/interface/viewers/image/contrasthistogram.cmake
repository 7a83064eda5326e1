# The contrast histogram of the info panels: the histogram view with its two
# contrast lines, the widget with the Min/Max fields and lock buttons around
# it, and the histogram settings dialog beside it.
target_sources(pelorix_image_viewer PRIVATE
  HistogramConfigDialog.cpp
  HistogramConfigDialog.ui
  HistogramDrawing.cpp
  HistogramForm.ui
  HistogramGraphicsView.cpp
  HistogramWidget.cpp)
set_target_properties(pelorix_image_viewer PROPERTIES AUTOUIC ON)
# The lock and histogram icons.
target_link_libraries(pelorix_image_viewer PRIVATE pelorix_resources)

pelorix_add_gui_tests(pelorix_contrast_histogram_tests
  SOURCES HistogramDrawing_test.cpp HistogramGraphicsView_test.cpp HistogramWidget_test.cpp
    HistogramConfigDialog_test.cpp
  LIBS pelorix_image_viewer)

pelorix_add_gui_tests(pelorix_contrast_histogram_display_tests
  SOURCES HistogramWidgetScreenshot_test.cpp
  LIBS pelorix_image_viewer
  DISPLAY)
