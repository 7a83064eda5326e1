# Source side of the spectrum: tabulated spectra and their cache, the tube
# tables and models, the monochromatic line.
add_library(pelorix_source STATIC
  SourceData.cpp
  SourceModels.cpp
  SourceSpectrum.cpp
  TubeGrids.cpp
  TubeSpectrum.cpp
  TubeTable.cpp)
target_include_directories(pelorix_source PUBLIC ${PELORIX_SOURCES_DIR})
target_link_libraries(pelorix_source PUBLIC kvr_core Qt5::Core Boost::boost)

pelorix_add_tests(pelorix_source_tests
  SOURCES
    SourceData_test.cpp
    SourceModels_test.cpp
    SourceSpectrum_test.cpp
    TubeTable_test.cpp
    TubeSpectrum_test.cpp
  LIBS pelorix_source)

# Checks of the generated tube tables; they are generated before the test runs.
pelorix_add_tests(pelorix_source_tables_tests
  SOURCES TubeTablesShipped_test.cpp
  LIBS pelorix_source PkgConfig::XRL
  DEPENDS resources_tubes)
