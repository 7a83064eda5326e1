# The source page: the X-ray source, its spot, the spectrum sampling and the
# table of beam filters. The page computes spectra to show the tube tables'
# ranges and to check a change of source type.
target_sources(pelorix_editors PRIVATE
  SourceWidget.cpp SourceFields.cpp SourceFilterTable.cpp SourceKinds.cpp SourceForm.ui)
target_link_libraries(pelorix_editors PUBLIC pelorix_spectrum)

pelorix_add_gui_tests(pelorix_source_page_tests
  SOURCES SourceTestSupport.cpp SourceWidget_test.cpp SourceFilterTable_test.cpp SourceSliders_test.cpp
  LIBS pelorix_editors_testing pelorix_document)

pelorix_add_gui_tests(pelorix_source_page_display_tests
  SOURCES SourceTestSupport.cpp SourceScreenshot_test.cpp
  LIBS pelorix_editors_testing
  DISPLAY)
