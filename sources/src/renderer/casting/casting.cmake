# The mesh projection: casting of every sample mesh onto the detector grid, the
# pairing of the hit distances into path lengths, and the alternative ray casts.
add_library(pelorix_casting STATIC
  CastGeometry.cpp
  ComponentMerge.cpp
  CrossingWindows.cpp
  MeshHits.cpp
  Matters.cpp
  MeshProjection.cpp
  ProjectionScreen.cpp
  RayTriangle.cpp
  ScreenRayCasting.cpp
  TriangleClip.cpp)
target_include_directories(pelorix_casting PUBLIC ${PELORIX_SOURCES_DIR})
target_link_libraries(pelorix_casting PUBLIC pelorix_world kvr_mesh kvr_core glm::glm OpenMP::OpenMP_CXX)

pelorix_add_tests(pelorix_casting_tests
  SOURCES TriangleRaster_test.cpp ComponentMerge_test.cpp MeshProjection_test.cpp Matters_test.cpp RayTriangle_test.cpp
    ScreenRayCasting_test.cpp
  LIBS pelorix_casting)
