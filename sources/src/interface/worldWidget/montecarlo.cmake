# The scatter simulation settings page ("Scatter simulation").
target_sources(pelorix_editors PRIVATE MonteCarloWidget.cpp MonteCarloForm.ui)
# The automatic scatter scaling comes with the noise model of the set-up.
target_link_libraries(pelorix_editors PRIVATE pelorix_noise)

pelorix_add_gui_tests(pelorix_montecarlo_page_tests
  SOURCES MonteCarloWidget_test.cpp
  LIBS pelorix_editors_testing
  # The automatic scaling reads the generated element and tube tables.
  DEPENDS resources)

pelorix_add_gui_tests(pelorix_montecarlo_page_display_tests
  SOURCES MonteCarloScreenshot_test.cpp
  LIBS pelorix_editors_testing
  DISPLAY)
