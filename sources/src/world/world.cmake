# The set-up record: fields, settings, geometry, render modes and matrices,
# project files, validation and result files.
add_library(pelorix_world STATIC
  World.cpp
  WorldKeys.cpp
  WorldChainRecords.cpp
  WorldErrors.cpp
  WorldFile.cpp
  WorldMatrices.cpp
  WorldRenderModes.cpp
  WorldResults.cpp
  PreviewFolder.cpp
  DataFolder.cpp
  MeshAccount.cpp
  SetUpLooks.cpp
  BinaryJsonForm.cpp)
target_include_directories(pelorix_world PUBLIC ${PELORIX_SOURCES_DIR})
target_link_libraries(pelorix_world PUBLIC pelorix_records pelorix_sample pelorix_elements kvr_image kvr_core
  Qt5::Core glm::glm)

pelorix_add_tests(pelorix_world_tests
  SOURCES World_test.cpp WorldMatrices_test.cpp WorldFile_test.cpp WorldChainRecords_test.cpp
    WorldResults_test.cpp WorldErrors_test.cpp WorldKeys_test.cpp SetUpLooks_test.cpp PreviewFolder_test.cpp
    MeshAccount_test.cpp BinaryJsonForm_test.cpp
  LIBS pelorix_world
  # Validation tests read the generated element tables; file tests read the bundled examples.
  DEPENDS resources resources_examples)
