# The advanced settings dialog (processing devices and switches), the About
# box and the help tile.
target_sources(pelorix_shell PRIVATE
  AdvancedSettingsDialog.cpp
  AdvancedSettingsDialog.ui)
target_link_libraries(pelorix_shell PUBLIC Boost::thread)

if(PELORIX_BUILD_TESTS)
  pelorix_add_gui_tests(pelorix_shell_dialogs_tests
    SOURCES AdvancedSettingsDialog_test.cpp
    LIBS pelorix_shell pelorix_editors_testing pelorix_resources)
endif()
