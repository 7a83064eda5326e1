# Sample objects, components and sub-components, and the mesh read worker.
add_library(pelorix_sample STATIC
  MeshReadWorker.cpp
  ObjectSample.cpp
  ObjectSampleJson.cpp
  ObjectSampleMaterial.cpp
  ObjectSamplePose.cpp
  SampleComponent.cpp
  SampleComponentJson.cpp
  SampleComponentNames.cpp)
target_include_directories(pelorix_sample PUBLIC ${PELORIX_SOURCES_DIR})
target_link_libraries(pelorix_sample PUBLIC pelorix_elements pelorix_records kvr_mesh kvr_core Qt5::Core glm::glm
  Boost::filesystem)
set_target_properties(pelorix_sample PROPERTIES AUTOMOC ON)

pelorix_add_tests(pelorix_sample_tests
  SOURCES
    MeshReadWorker_test.cpp
    ObjectSamplePose_test.cpp
    ObjectSample_test.cpp
    ObjectSampleJson_test.cpp
    ObjectSampleMaterial_test.cpp
    SampleComponentJson_test.cpp
    SampleComponentNames_test.cpp
    SampleComponent_test.cpp
  LIBS pelorix_sample PkgConfig::XRL
  # The material tests read the generated element tables.
  DEPENDS resources_elements)
