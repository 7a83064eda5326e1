# The spectrum tab: the plot of the set-up's spectra and its status bar.
target_sources(pelorix_tabs PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SpectrumForm.ui
  ${CMAKE_CURRENT_LIST_DIR}/SpectrumStatusBarForm.ui
  ${CMAKE_CURRENT_LIST_DIR}/SpectrumStatusBarWidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpectrumWidget.cpp)
target_link_libraries(pelorix_tabs PUBLIC QCustomPlot::QCustomPlot PRIVATE pelorix_spectrum)

pelorix_add_gui_tests(pelorix_spectrum_tab_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SpectrumWidget_test.cpp
  LIBS pelorix_tabs pelorix_spectrum pelorix_resources pelorix_resources_testsupport)
pelorix_add_gui_tests(pelorix_spectrum_tab_display_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SpectrumTabScreenshot_test.cpp
  LIBS pelorix_tabs pelorix_spectrum pelorix_resources
  DISPLAY)
