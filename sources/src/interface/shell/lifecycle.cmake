# The project lifecycle of the main window (new, open, save, save as, close),
# its undo history, its reactions to changes of the set-up and its keyboard
# shortcuts.
target_sources(pelorix_shell PRIVATE
  MainWindowHistory.cpp
  MainWindowProject.cpp)

pelorix_add_gui_tests(pelorix_main_window_lifecycle_tests
  SOURCES MainWindowHistory_test.cpp MainWindowLifecycle_test.cpp MainWindowLifecycleScreenshot_test.cpp
    MainWindowSharedFolders_test.cpp MainWindowPreviewScreen_test.cpp MainWindowPreviewControls_test.cpp
  LIBS pelorix_shell_testing
  MAIN pelorix_scene3d_testmain
  DISPLAY)
