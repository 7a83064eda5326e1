# Element data (PeriodicTable) and the material model.
add_library(pelorix_elements STATIC
  ChemicalFormula.cpp
  CompositeCatalogue.cpp
  CompositeFile.cpp
  CompositeMaterial.cpp
  DecimalText.cpp
  Element.cpp
  FormulaCache.cpp
  PeriodicTable.cpp
  PeriodicTableLoad.cpp)
target_include_directories(pelorix_elements PUBLIC ${PELORIX_SOURCES_DIR})
target_link_libraries(pelorix_elements PUBLIC pelorix_records kvr_image kvr_core Qt5::Core Boost::filesystem)

if(PELORIX_BUILD_TESTS)
  # A tiny resources folder in the element-file formats, for the readers' tests
  # here and in the spectrum.
  add_library(pelorix_elements_testsupport STATIC ElementFixture_test.cpp)
  target_include_directories(pelorix_elements_testsupport PUBLIC ${PELORIX_SOURCES_DIR})
  target_link_libraries(pelorix_elements_testsupport PUBLIC kvr_testsupport)
endif()

pelorix_add_tests(pelorix_elements_tests
  SOURCES PeriodicTable_test.cpp PeriodicTableData_test.cpp BuiltInMeshes_test.cpp
    CompositeMaterial_test.cpp CompositeCatalogue_test.cpp PredefinedComposites_test.cpp
  LIBS pelorix_elements pelorix_elements_testsupport PkgConfig::XRL
  # The data tests read the generated resources folder.
  DEPENDS resources_elements)
