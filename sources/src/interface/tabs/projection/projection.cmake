# The projection tab: preview and figures, full runs and their scatter chain.
target_sources(pelorix_tabs PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ProjectionWidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProjectionRunControl.cpp)

pelorix_add_gui_tests(pelorix_projection_tab_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ProjectionWidget_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProjectionRuns_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProjectionTabTestSupport_test.h
  LIBS pelorix_tabs
  # The set-ups read the generated element tables.
  DEPENDS resources)
pelorix_add_gui_tests(pelorix_projection_tab_display_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProjectionTabScreenshot_test.cpp
  LIBS pelorix_tabs pelorix_resources
  DEPENDS resources
  DISPLAY)
