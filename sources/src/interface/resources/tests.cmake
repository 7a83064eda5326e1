# Tests of the bundle, the style sheet and the resources-folder entries
# (offscreen), the printed manuals, the gallery screenshots (X server), and
# the installed folder.
if(PELORIX_BUILD_TESTS)
  add_library(pelorix_resources_testsupport STATIC ResourceNames.cpp ColourContrast.cpp)
  target_include_directories(pelorix_resources_testsupport PUBLIC ${PELORIX_SOURCES_DIR})
  target_compile_definitions(pelorix_resources_testsupport PRIVATE PELORIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # The test programs get the bundle only through this library, as the program
  # will get it through its rooms: the bundle must register itself that way too.
  target_link_libraries(pelorix_resources_testsupport PUBLIC Qt5::Gui PRIVATE pelorix_resources)

  pelorix_add_gui_tests(pelorix_resources_tests
    SOURCES ResourceBundle_test.cpp DarkStyleSheet_test.cpp ResourcesFolder_test.cpp
    LIBS pelorix_resources_testsupport Qt5::Svg)
  # The folder's entries come from the resources targets, not from a library.
  add_dependencies(pelorix_resources_tests resources)

  # The printed manuals, read back with poppler-utils, the printing tool, and
  # the manuals' quotes against the program's texts.
  pelorix_add_gui_tests(pelorix_manuals_tests
    SOURCES Manuals_test.cpp ManualQuotes_test.cpp
    LIBS Qt5::Gui)
  target_compile_definitions(pelorix_manuals_tests PRIVATE
    PELORIX_DEJAVU_FONTS="${PELORIX_DEJAVU_FONTS}"
    PELORIX_RENDER_MANUAL="$<TARGET_FILE:pelorix_render_manual>")
  add_dependencies(pelorix_manuals_tests resources_doc pelorix_render_manual)

  pelorix_add_gui_tests(pelorix_resources_display_tests
    SOURCES ResourceGallery_test.cpp
    LIBS pelorix_resources_testsupport
    DISPLAY)

  # `cmake --install` into a fresh folder holds the whole resources folder.
  add_test(NAME resources_install
    COMMAND ${CMAKE_COMMAND}
      -DBUILD_DIR=${CMAKE_BINARY_DIR}
      -DRESOURCES_DIR=${PELORIX_RESOURCES_DIR}
      -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/install_test
      -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/check_install.cmake)
  set_tests_properties(resources_install PROPERTIES LABELS "unit;install")
endif()
