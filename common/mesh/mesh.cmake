add_library(kvr_mesh STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Mesh.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeshStl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeshGeometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeshManager.cpp)
target_include_directories(kvr_mesh PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kvr_mesh PUBLIC kvr_core Boost::filesystem PRIVATE VTK::CommonCore VTK::CommonDataModel)
# Users of Mesh.h see vtkPolyData, so VTK's headers are public, but VTK's
# compile definitions are not: its bundled KISS FFT sets kiss_fft_scalar=double,
# which would clash with the float KISS FFT of the image library in every
# target that uses both meshes and complex images.
target_include_directories(kvr_mesh SYSTEM PUBLIC
  $<TARGET_PROPERTY:VTK::CommonDataModel,INTERFACE_INCLUDE_DIRECTORIES>)
vtk_module_autoinit(TARGETS kvr_mesh MODULES VTK::CommonCore VTK::CommonDataModel)

pelorix_add_tests(kvr_mesh_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/MeshStl_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Mesh_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MeshGeometry_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MeshManager_test.cpp
  LIBS kvr_mesh)
