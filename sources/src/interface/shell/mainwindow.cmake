# The main window, its form and the start page, and the per-run checks of its start.
target_sources(pelorix_shell PRIVATE
  GestureEnd.cpp
  GpuCheck.cpp
  MainWindow.cpp
  MainWindow.ui
  MainWindowHelp.cpp
  MainWindowLanguages.cpp
  MainWindowServices.cpp
  MainWindowViewer3D.cpp
  MainWindowWiring.cpp
  OpenGlCheck.cpp
  PreviewInSight.cpp
  ProjectSelectionForm.ui
  ProjectSelectionWidget.cpp
  ShellSettings.cpp)
# MainWindow.h holds the generated form by value: its users need the form's header too.
target_include_directories(pelorix_shell PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/pelorix_shell_autogen/include)
target_link_libraries(pelorix_shell PUBLIC pelorix_document pelorix_editors pelorix_tabs pelorix_scene3d pelorix_bus pelorix_world kvr_core
  pelorix_logs pelorix_app_update pelorix_spectrum)

if(PELORIX_BUILD_TESTS)
  # A test catalogue that translates every text of the form, compiled as the
  # program's catalogues are; the window tests install it in their resources.
  set(_test_qm ${CMAKE_CURRENT_BINARY_DIR}/testdata/fr.qm)
  pelorix_compile_catalogue(${CMAKE_CURRENT_SOURCE_DIR}/testdata/MainWindow_fr.ts ${_test_qm})
  add_custom_target(pelorix_shell_test_catalogue DEPENDS ${_test_qm})

  # What the window tests of this room and of the rooms that complete the
  # window share: a small resources folder and access to the window's members.
  add_library(pelorix_shell_testing STATIC MainWindowTestSupport.cpp)
  target_link_libraries(pelorix_shell_testing PUBLIC pelorix_shell pelorix_testing pelorix_resources GTest::gtest)
  target_compile_definitions(pelorix_shell_testing PRIVATE
    PELORIX_RESOURCES_DIR="${PELORIX_RESOURCES_DIR}"
    PELORIX_SHELL_TEST_CATALOGUE="${_test_qm}")
  add_dependencies(pelorix_shell_testing pelorix_shell_test_catalogue resources)

  # Windows are built on the X server, as the program shows them.
  pelorix_add_gui_tests(pelorix_main_window_tests
    SOURCES GpuCheck_test.cpp MainWindow_test.cpp MainWindowForm_test.cpp MainWindowLanguages_test.cpp
      MainWindowScreenshot_test.cpp StandIns_test.cpp
    LIBS pelorix_shell_testing
    MAIN pelorix_scene3d_testmain
    DISPLAY)

  # The window's 3-D view and its wiring; the window's services (manuals,
  # spectrum export, update check, logs, version notes), whose URLs a
  # recording handler catches.
  pelorix_add_gui_tests(pelorix_main_window_view_tests
    SOURCES MainWindowViewer3D_test.cpp FirstStartScreenshot_test.cpp
    LIBS pelorix_shell_testing
    MAIN pelorix_scene3d_testmain
    DISPLAY)
  pelorix_add_gui_tests(pelorix_main_window_services_tests
    SOURCES MainWindowServices_test.cpp
    LIBS pelorix_shell_testing pelorix_app_update_testing pelorix_logs_testing
    MAIN pelorix_scene3d_testmain
    DISPLAY)
  if(TARGET pelorix_main_window_services_tests)
    set_target_properties(pelorix_main_window_services_tests PROPERTIES AUTOMOC ON)
  endif()

  # Qt reads the system's locale once, from the environment: a program of its own.
  add_library(pelorix_french_system_testmain STATIC FrenchSystemTestMain.cpp)
  target_link_libraries(pelorix_french_system_testmain PUBLIC pelorix_testing pelorix_scene3d)
  pelorix_add_tests(pelorix_main_window_french_system_tests
    SOURCES MainWindowFrenchSystem_test.cpp
    LIBS pelorix_shell_testing pelorix_testing
    LABELS gui display
    MAIN pelorix_french_system_testmain
    PLATFORM xcb)
endif()
