# Triangle meshes and the mesh manager. VTK stays inside this library: users
# of Mesh.h see vtkPolyData, so VTK's headers are public, but VTK's compile
# definitions are not. Its bundled KISS FFT sets kiss_fft_scalar=double, which
# would clash with the float KISS FFT of the image library in every target
# that uses both meshes and complex images.
add_library(kvr_mesh STATIC
  Mesh.cpp
  MeshStl.cpp
  MeshGeometry.cpp
  MeshManager.cpp)
target_link_libraries(kvr_mesh PUBLIC kvr_core Boost::filesystem PRIVATE VTK::CommonCore VTK::CommonDataModel)
target_include_directories(kvr_mesh SYSTEM PUBLIC
  $<TARGET_PROPERTY:VTK::CommonDataModel,INTERFACE_INCLUDE_DIRECTORIES>)
vtk_module_autoinit(TARGETS kvr_mesh MODULES VTK::CommonCore VTK::CommonDataModel)

pelorix_add_tests(kvr_mesh_tests
  SOURCES MeshStl_test.cpp Mesh_test.cpp MeshGeometry_test.cpp MeshManager_test.cpp
  LIBS kvr_mesh)
