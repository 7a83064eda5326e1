# Both widgets drawn on the X server, kept as a screenshot.
pelorix_add_gui_tests(kvr_math_widgets_display_tests
  SOURCES MathWidgetsScreenshot_test.cpp
  LIBS kvr_math_widgets
  DISPLAY)
