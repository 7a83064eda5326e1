# Monte Carlo photon transport engine. Per-photon math lives in header-only
# KVR_HD_INLINE functions compiled by nvcc for the kernels and by the C++
# compiler for the OpenMP path; .cu files join only when CUDA is found.
set(_mcs ${CMAKE_CURRENT_LIST_DIR})

add_library(pelorix_mcs STATIC
  ${_mcs}/PanelScene.cpp
  ${_mcs}/SimulationBuilder.cpp
  ${_mcs}/SimulationRun.cpp
  ${_mcs}/VRML.cpp
  ${_mcs}/detector/BackgroundSaver.cpp
  ${_mcs}/detector/FlatPanelDetector.cpp
  ${_mcs}/detector/PanelTally.cpp
  ${_mcs}/geometry/BaseObject.cpp
  ${_mcs}/geometry/Meshed.cpp
  ${_mcs}/geometry/MeshBvh.cpp
  ${_mcs}/geometry/SimpleMeshes.cpp
  ${_mcs}/geometry/TriangleBoxOverlap.cpp
  ${_mcs}/global/ArrayFamily.cpp
  ${_mcs}/global/GpuServices.cpp
  ${_mcs}/global/ParticleBuilder.cpp
  ${_mcs}/materials/MaterialBuilder.cpp
  ${_mcs}/materials/MaterialLayer.cpp
  ${_mcs}/navigator/PhotonNavigator.cpp
  ${_mcs}/processes/CrossSectionsBuilder.cpp
  ${_mcs}/processes/PhotonTables.cpp
  ${_mcs}/processes/RayleighData.cpp
  ${_mcs}/sources/ConeBeamSource.cpp)
pelorix_cuda_sources(pelorix_mcs
  ${_mcs}/detector/FlatPanelDetector.cu
  ${_mcs}/navigator/PhotonNavigator.cu
  ${_mcs}/processes/PhotonTables.cu
  ${_mcs}/sources/ConeBeamSource.cu)
target_include_directories(pelorix_mcs PUBLIC ${PELORIX_SOURCES_DIR})
target_link_libraries(pelorix_mcs PUBLIC pelorix_elements kvr_image kvr_core)

pelorix_add_tests(pelorix_mcs_tests
  SOURCES
    ${_mcs}/EngineScene_test.cpp
    ${_mcs}/PanelScene_test.cpp
    ${_mcs}/SimulationBuilder_test.cpp
    ${_mcs}/SimulationTwins_test.cpp
    ${_mcs}/VRML_test.cpp
    ${_mcs}/detector/BackgroundSaver_test.cpp
    ${_mcs}/detector/FlatPanelDetector_test.cpp
    ${_mcs}/detector/PanelTally_test.cpp
    ${_mcs}/geometry/MeshBvh_test.cpp
    ${_mcs}/geometry/Objects_test.cpp
    ${_mcs}/geometry/RayTests_test.cpp
    ${_mcs}/geometry/TriangleBoxOverlap_test.cpp
    ${_mcs}/global/ArrayFamily_test.cpp
    ${_mcs}/global/DeviceTwins_test.cpp
    ${_mcs}/global/GpuServices_test.cpp
    ${_mcs}/global/Kiss_test.cpp
    ${_mcs}/global/NumericTools_test.cpp
    ${_mcs}/materials/MaterialBuilder_test.cpp
    ${_mcs}/navigator/NavigatorScene_test.cpp
    ${_mcs}/navigator/Navigator_test.cpp
    ${_mcs}/processes/Compton_test.cpp
    ${_mcs}/processes/CrossSectionsBuilder_test.cpp
    ${_mcs}/processes/Photoelectric_test.cpp
    ${_mcs}/processes/PhotonTables_test.cpp
    ${_mcs}/processes/RayleighResources_test.cpp
    ${_mcs}/processes/RayleighTestData_test.cpp
    ${_mcs}/processes/Rayleigh_test.cpp
    ${_mcs}/sources/ConeBeamSource_test.cpp
  CUDA_SOURCES
    # Kernels that run the shared per-photon functions on the device, compared
    # with the host results where a GPU is present.
    ${_mcs}/global/DeviceTwins_test.cu
  LIBS pelorix_mcs PkgConfig::XRL
  # The material and Rayleigh data tests read the generated resources folder.
  DEPENDS resources)
