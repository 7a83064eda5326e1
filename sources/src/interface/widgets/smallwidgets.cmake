# Small widgets of the toolkit layer and the helpers that tables and trees share.
target_sources(pelorix_widgets PRIVATE
  AxisColours.cpp
  ClickableQLabel.cpp
  CustomView.cpp
  DrawFirstColumnWithoutBorderDelegate.cpp
  QProgressIndicator.cpp
  RemainingTime.cpp
  ScrollLabel.cpp
  WheelFocus.cpp
  WidgetHelpers.cpp)

pelorix_add_gui_tests(pelorix_small_widgets_tests
  SOURCES RemainingTime_test.cpp ScrollLabel_test.cpp SmallWidgets_test.cpp WheelFocus_test.cpp WidgetHelpers_test.cpp
  LIBS pelorix_widgets)
# The wheel tests send events through the window system interface.
target_include_directories(pelorix_small_widgets_tests PRIVATE ${Qt5Gui_PRIVATE_INCLUDE_DIRS})
