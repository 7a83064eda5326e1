# The reconstruction tab: control strip, run control (runs on the worker thread)
# and results page.
target_sources(pelorix_tabs PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ReconstructionForm.ui
  ${CMAKE_CURRENT_LIST_DIR}/ReconstructionInfoForm.ui
  ${CMAKE_CURRENT_LIST_DIR}/ReconstructionInfoWidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReconstructionResultsPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReconstructionRunControl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReconstructionWidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResultLook.cpp)

pelorix_add_gui_tests(pelorix_reconstruction_tab_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ReconstructionInfoWidget_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReconstructionRunControl_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReconstructionWidget_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ResultLook_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReconstructionTabTestSupport_test.h
  LIBS pelorix_tabs
  # The fixture radiographs are rendered with the generated element tables.
  DEPENDS resources)
pelorix_add_gui_tests(pelorix_reconstruction_tab_display_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ReconstructionTabScreenshot_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReconstructionTabTestSupport_test.h
  LIBS pelorix_tabs pelorix_resources
  DEPENDS resources
  DISPLAY)
