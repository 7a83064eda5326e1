# The splash screen, the start page's recent-project entry and the text dialog
# of the version history.
target_sources(pelorix_widgets PRIVATE
  RecentProjectForm.ui
  RecentProjectWidget.cpp
  SplashScreenWidget.cpp
  TextEditor.cpp
  TextEditor.ui)
set_target_properties(pelorix_widgets PROPERTIES AUTOUIC ON)

pelorix_add_gui_tests(pelorix_start_widgets_tests
  SOURCES StartWidgets_test.cpp StartWidgetsTestSupport_test.cpp
  LIBS pelorix_widgets pelorix_resources)

pelorix_add_gui_tests(pelorix_start_widgets_display_tests
  SOURCES StartWidgetsScreenshot_test.cpp StartWidgetsTestSupport_test.cpp
  LIBS pelorix_widgets pelorix_resources
  DISPLAY)

