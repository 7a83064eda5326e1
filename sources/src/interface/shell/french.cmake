# The program in French with the build's own catalogue: the main window, its
# start page and an editor page, on the X server; and every tab and page
# after a switch of language, against the same built in French.
if(PELORIX_BUILD_TESTS)
  pelorix_add_gui_tests(pelorix_french_interface_tests
    SOURCES FrenchInterface_test.cpp LanguageSwitch_test.cpp
    LIBS pelorix_shell_testing Qt5::Core QCustomPlot::QCustomPlot
    MAIN pelorix_scene3d_testmain
    DISPLAY)
  if(TARGET pelorix_french_interface_tests)
    target_compile_definitions(pelorix_french_interface_tests PRIVATE
      PELORIX_FRENCH_QM="${PELORIX_RESOURCES_DIR}/i18n/fr.qm"
      PELORIX_FRENCH_CATALOGUE="${PROJECT_SOURCE_DIR}/sources/src/interface/resources/translations/fr.ts")
    add_dependencies(pelorix_french_interface_tests resources)
  endif()
endif()
