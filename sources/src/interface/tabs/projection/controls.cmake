# The projection tab's control strip and status bar, and the pixel read-out
# that the reconstruction tab's status bar shares.
target_sources(pelorix_tabs PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PixelReadout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProjectionInfoForm.ui
  ${CMAKE_CURRENT_LIST_DIR}/ProjectionInfoWidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProjectionStatusBarForm.ui
  ${CMAKE_CURRENT_LIST_DIR}/ProjectionStatusBarWidget.cpp)
set_target_properties(pelorix_tabs PROPERTIES AUTOUIC ON)
# The contrast histogram; the play, stop and refresh icons.
target_link_libraries(pelorix_tabs PUBLIC pelorix_image_viewer PRIVATE pelorix_resources)
# The tabs run their long jobs through the workers' room, so the program
# that links the tabs links the workers too.
target_link_libraries(pelorix_tabs PUBLIC pelorix_workers)

pelorix_add_gui_tests(pelorix_projection_controls_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ProjectionInfoWidget_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProjectionStatusBarWidget_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StatusBarFigures_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProjectionPanelTestSupport_test.h
  LIBS pelorix_tabs pelorix_resources pelorix_resources_testsupport
  # The set-up's validation reads the generated element tables.
  DEPENDS resources)
pelorix_add_gui_tests(pelorix_projection_controls_display_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProjectionControlsScreenshot_test.cpp
  LIBS pelorix_tabs pelorix_resources
  DEPENDS resources
  DISPLAY)
