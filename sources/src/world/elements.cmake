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
target_include_directories(pelorix_elements PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(pelorix_elements PUBLIC kvr_core Qt5::Core Boost::filesystem)

pelorix_add_tests(pelorix_elements_tests
  SOURCES ElementFixture_test.cpp PeriodicTable_test.cpp PeriodicTableData_test.cpp BuiltInMeshes_test.cpp
    CompositeMaterial_test.cpp CompositeCatalogue_test.cpp PredefinedComposites_test.cpp
  LIBS pelorix_elements PkgConfig::XRL)
if(TARGET pelorix_elements_tests)
  # The data tests read the generated resources folder.
  add_dependencies(pelorix_elements_tests resources_elements)
endif()
