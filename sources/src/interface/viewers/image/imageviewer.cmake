# The image viewer, its colour map with saturation highlight, and the
# histogram worker.
target_sources(pelorix_image_viewer PRIVATE
  HistogramWorker.cpp
  ImageAxes.cpp
  ImageViewer.cpp
  ImageViewerHistogram.cpp
  ImageViewerMouse.cpp
  ImageViewerView.cpp
  SaturationColorMap.cpp)

pelorix_add_gui_tests(pelorix_image_viewer_tests
  SOURCES HistogramWorker_test.cpp ImageAxes_test.cpp ImageViewer_test.cpp ImageViewerMouse_test.cpp
    ImageViewerHistogram_test.cpp ImageViewerSettings_test.cpp
  LIBS pelorix_image_viewer)

pelorix_add_gui_tests(pelorix_image_viewer_display_tests
  SOURCES ImageViewerScreenshot_test.cpp
  LIBS pelorix_image_viewer
  DISPLAY)
