# The reconstruction tab's status bar: image and slice choice, pixel read-out.
target_sources(pelorix_tabs PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ReconstructionStatusBarForm.ui
  ${CMAKE_CURRENT_LIST_DIR}/ReconstructionStatusBarWidget.cpp)

pelorix_add_gui_tests(pelorix_reconstruction_statusbar_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ReconstructionStatusBarWidget_test.cpp
  LIBS pelorix_tabs)
pelorix_add_gui_tests(pelorix_reconstruction_statusbar_display_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ReconstructionStatusBarScreenshot_test.cpp
  LIBS pelorix_tabs pelorix_resources
  DISPLAY)
