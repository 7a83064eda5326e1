# Detector-chain records, the MTF model, the catalogue databases and the JSON
# key tables and hashes that every record of the project model uses.
add_library(pelorix_records STATIC
  CatalogueFiles.cpp
  CatalogueFolders.cpp
  DataBase.cpp
  Detector.cpp
  Filter.cpp
  JsonArrays.cpp
  JsonConversions.cpp
  JsonText.cpp
  Lens.cpp
  MTF.cpp
  MTFFile.cpp
  MTFFilter.cpp
  Scintillator.cpp
  Screen.cpp
  Source.cpp)
target_include_directories(pelorix_records PUBLIC ${PELORIX_SOURCES_DIR})
target_link_libraries(pelorix_records PUBLIC kvr_image kvr_core Qt5::Core Boost::filesystem)

pelorix_add_tests(pelorix_records_tests
  SOURCES
    MTF_test.cpp
    MTFFile_test.cpp
    Records_test.cpp
    RecordHash_test.cpp
    JsonText_test.cpp
    DataBase_test.cpp
    BuiltInCatalogues_test.cpp
  LIBS pelorix_records)
