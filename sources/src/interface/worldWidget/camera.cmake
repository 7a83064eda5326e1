# The camera sensor page ("Sensor").
target_sources(pelorix_editors PRIVATE CameraWidget.cpp CameraForm.ui)

pelorix_add_gui_tests(pelorix_camera_page_tests
  SOURCES CameraWidget_test.cpp
  LIBS pelorix_editors_testing)

pelorix_add_gui_tests(pelorix_camera_page_display_tests
  SOURCES CameraScreenshot_test.cpp
  LIBS pelorix_editors_testing
  DISPLAY)
