# Tests of the bundle and the style sheet (offscreen) and the gallery
# screenshots (X server).
if(PELORIX_BUILD_TESTS)
  add_library(pelorix_resources_testsupport STATIC ResourceNames.cpp ColourContrast.cpp)
  target_include_directories(pelorix_resources_testsupport PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/../..)
  target_compile_definitions(pelorix_resources_testsupport PRIVATE PELORIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # The test programs get the bundle only through this library, as the program
  # will get it through its rooms: the bundle must register itself that way too.
  target_link_libraries(pelorix_resources_testsupport PUBLIC Qt5::Gui PRIVATE pelorix_resources)

  pelorix_add_gui_tests(pelorix_resources_tests
    SOURCES ResourceBundle_test.cpp DarkStyleSheet_test.cpp
    LIBS pelorix_resources_testsupport Qt5::Svg)

  pelorix_add_gui_tests(pelorix_resources_display_tests
    SOURCES ResourceGallery_test.cpp
    LIBS pelorix_resources_testsupport
    DISPLAY)

endif()
