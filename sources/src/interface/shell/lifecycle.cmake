# The project lifecycle of the main window (new, open, save, save as, close),
# its undo history, its reactions to changes of the set-up and its keyboard
# shortcuts.
target_sources(pelorix_shell PRIVATE
  MainWindowHistory.cpp
  MainWindowProject.cpp
  WindowShortcuts.cpp)

pelorix_add_gui_tests(pelorix_main_window_lifecycle_tests
  SOURCES MainWindowHistory_test.cpp MainWindowEditSweep_test.cpp MainWindowUndoRefreshSweep_test.cpp
    MainWindowLifecycle_test.cpp MainWindowLifecycleScreenshot_test.cpp
    MainWindowSharedFolders_test.cpp MainWindowPreviewScreen_test.cpp MainWindowPreviewControls_test.cpp
  LIBS pelorix_shell_testing
  MAIN pelorix_scene3d_testmain
  DISPLAY)

# Keys go to the window that has the X server's keyboard focus, which a window
# of a test running beside would take: the cases that press them run alone.
set(_keys_serial_script ${CMAKE_CURRENT_BINARY_DIR}/pelorix_main_window_keys_serial.cmake)
file(WRITE ${_keys_serial_script}
  "foreach(_test IN LISTS pelorix_main_window_lifecycle_tests_TESTS)\n"
  "  if(_test MATCHES \"^(Shortcuts[.]|EditSweep[.]|Pages/EveryPage[.]|Edits/EveryEdit[.])\")\n"
  "    set_tests_properties(\"\${_test}\" PROPERTIES RUN_SERIAL TRUE)\n"
  "  endif()\n"
  "endforeach()\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_keys_serial_script})
