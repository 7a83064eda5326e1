# The unit-aware spin box, the numeric table cell that reads as it does, and
# the screen scale factor.
target_sources(pelorix_widgets PRIVATE DecimalNumbers.cpp NumberCell.cpp ScreenScale.cpp SpinBox.cpp SpinBoxText.cpp)

pelorix_add_gui_tests(pelorix_widgets_tests
  SOURCES DecimalNumbers_test.cpp SpinBoxText_test.cpp SpinBox_test.cpp SpinBoxFeedback_test.cpp
  LIBS pelorix_widgets)

pelorix_add_gui_tests(pelorix_widgets_display_tests
  SOURCES SpinBoxScreenshot_test.cpp
  LIBS pelorix_widgets
  DISPLAY)
