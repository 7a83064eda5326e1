# The advanced settings dialog (processing devices and switches), the About
# box and the help tile.
target_sources(pelorix_shell PRIVATE
  AboutForm.ui
  AboutWidget.cpp
  AdvancedSettingsDialog.cpp
  AdvancedSettingsDialog.ui
  HelpForm.ui
  HelpWidget.cpp)
target_link_libraries(pelorix_shell PUBLIC Boost::thread)

if(PELORIX_BUILD_TESTS)
  pelorix_add_gui_tests(pelorix_shell_dialogs_tests
    SOURCES AboutWidget_test.cpp AdvancedSettingsDialog_test.cpp HelpWidget_test.cpp
    LIBS pelorix_shell pelorix_editors_testing pelorix_resources)
  # The tests' own receiver of the desktop's URL handler.
  set_target_properties(pelorix_shell_dialogs_tests PROPERTIES AUTOMOC ON)

  # The window's entries and the pictures, on the X server (the window holds the 3-D viewer).
  pelorix_add_gui_tests(pelorix_shell_dialogs_window_tests
    SOURCES MainWindowDialogs_test.cpp ShellDialogsScreenshot_test.cpp
    LIBS pelorix_shell_testing
    MAIN pelorix_scene3d_testmain
    DISPLAY)
endif()
