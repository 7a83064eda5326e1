# The update check through the installer's maintenance tool, and the dialog
# that offers the upgrade. Test programs (of this room and of the callers)
# name a fake tool through pelorix_app_update_testing.
add_library(pelorix_app_update STATIC
  MaintenanceTool.cpp
  ProductSettings.cpp
  ProductVersion.cpp
  UpdateCheck.cpp
  UpdateDialog.cpp
  UpdateDialog.ui)
target_include_directories(pelorix_app_update PUBLIC ${PELORIX_SOURCES_DIR})
target_link_libraries(pelorix_app_update PUBLIC kvr_core Qt5::Widgets)
set_target_properties(pelorix_app_update PROPERTIES AUTOMOC ON AUTOUIC ON)

if(PELORIX_BUILD_TESTS)
  add_library(pelorix_app_update_testing STATIC FakeMaintenanceTool.cpp)
  target_link_libraries(pelorix_app_update_testing PUBLIC pelorix_app_update)

  pelorix_add_gui_tests(pelorix_app_update_tests
    SOURCES MaintenanceTool_test.cpp UpdateCheck_test.cpp UpdateDialog_test.cpp
    LIBS pelorix_app_update_testing)

  pelorix_add_gui_tests(pelorix_app_update_display_tests
    SOURCES UpdateDialogScreenshot_test.cpp
    LIBS pelorix_app_update
    DISPLAY)
endif()
