# The contrast histogram of the info panels: the histogram view with its two
# contrast lines, the widget with the Min/Max fields and lock buttons around
# it, and the histogram settings dialog beside it.
target_sources(pelorix_image_viewer PRIVATE
  HistogramDrawing.cpp
  HistogramGraphicsView.cpp)

pelorix_add_gui_tests(pelorix_contrast_histogram_tests
  SOURCES HistogramDrawing_test.cpp HistogramGraphicsView_test.cpp
  LIBS pelorix_image_viewer)
