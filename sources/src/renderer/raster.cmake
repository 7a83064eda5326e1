# Projection screens, wave conversion and the alternative ray casts: no VTK
# here, since kvr::Image brings KISS FFT with its float scalar. kvr_fft is
# linked privately so that its compile definitions do not reach pelorix_raster,
# which sees VTK's through the sample meshes; units including ImageFFT.h link
# kvr_fft themselves.
add_library(pelorix_wave STATIC
  ProjectionScreen.cpp
  RayTriangle.cpp
  ScreenRayCasting.cpp
  WaveConversion.cpp
  WaveScreen.cpp)
target_include_directories(pelorix_wave PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(pelorix_wave PUBLIC kvr_core glm::glm PRIVATE kvr_fft Qt5::Gui)
if(PELORIX_HAVE_CUDA)
  pelorix_cuda_sources(pelorix_wave WaveConversionGpu.cu)
else()
  target_sources(pelorix_wave PRIVATE WaveConversionGpuStub.cpp)
endif()

pelorix_add_tests(pelorix_wave_tests
  SOURCES WaveConversion_test.cpp WaveScreen_test.cpp RayTriangle_test.cpp ScreenRayCasting_test.cpp
  LIBS pelorix_wave kvr_fft Qt5::Gui)

# The mesh projection: casting of every sample mesh onto the detector grid and
# the pairing of the hit distances into path lengths.
if(TARGET pelorix_world)
  add_library(pelorix_raster STATIC
    CastGeometry.cpp
    ComponentMerge.cpp
    MeshHits.cpp
    MeshProjection.cpp
    TriangleClip.cpp)
  target_include_directories(pelorix_raster PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(pelorix_raster PUBLIC pelorix_wave pelorix_world kvr_mesh OpenMP::OpenMP_CXX)

  pelorix_add_tests(pelorix_raster_tests
    SOURCES TriangleRaster_test.cpp ComponentMerge_test.cpp MeshProjection_test.cpp
    LIBS pelorix_raster)
endif()
