# The Renderer: image series, per-projection pipeline, beam map and filters,
# file names and run-time summaries.
add_library(pelorix_renderer STATIC
  BeamMap.cpp
  RenderAttenuation.cpp
  RenderComponent.cpp
  RenderImages.cpp
  RenderNames.cpp
  RenderSeries.cpp
  RenderThread.cpp
  Renderer.cpp
  RunTime.cpp)
target_include_directories(pelorix_renderer PUBLIC ${PELORIX_SOURCES_DIR})
target_link_libraries(pelorix_renderer PUBLIC pelorix_wave pelorix_casting pelorix_noise pelorix_spectrum
  pelorix_world kvr_image kvr_fft kvr_core OpenMP::OpenMP_CXX)

pelorix_add_tests(pelorix_renderer_tests
  SOURCES BeamMap_test.cpp RenderNames_test.cpp RenderSeries_test.cpp RunTime_test.cpp Renderer_test.cpp
    RendererFilters_test.cpp
    ThinFoil_test.cpp ExampleProjects_test.cpp NoisyTransmission_test.cpp
  LIBS pelorix_renderer PkgConfig::XRL
  # The renders read the generated element tables; one test reads an example.
  DEPENDS resources resources_examples)
