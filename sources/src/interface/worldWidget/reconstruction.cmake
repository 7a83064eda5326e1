# The reconstruction settings page ("Reconstruction").
target_sources(pelorix_editors PRIVATE ReconstructionTreeWidget.cpp ReconstructionTreeForm.ui)

pelorix_add_gui_tests(pelorix_reconstruction_page_tests
  SOURCES ReconstructionTreeWidget_test.cpp
  LIBS pelorix_editors_testing)

pelorix_add_gui_tests(pelorix_reconstruction_page_display_tests
  SOURCES ReconstructionTreeScreenshot_test.cpp
  LIBS pelorix_editors_testing
  DISPLAY)

# The notifications against the engine's reuse of the preprocessed projections.
pelorix_add_gui_tests(pelorix_reconstruction_page_run_tests
  SOURCES ReconstructionPreprocessing_test.cpp
  LIBS pelorix_editors_testing pelorix_runs
  # The run reads the generated element tables.
  DEPENDS resources)
