# The renderer: image series, per-projection pipeline and Fresnel propagation.
# Code that includes the KISS FFT headers must not see VTK's scalar definition,
# which the World brings through its meshes, so the renderer is split:
#   pelorix_propagation    Fresnel propagation and the renderer's device code (FFT side)
#   pelorix_render_setup   beam map, filters, file names, timings, thread rules (World side)
#   pelorix_render_images  the rendering thread's complex images (FFT side)
#   pelorix_renderer       Renderer and its per-projection pipeline (World side)
add_library(pelorix_propagation STATIC
  FresnelGeometry.cpp
  Propagation.cpp)
target_include_directories(pelorix_propagation PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(pelorix_propagation PUBLIC kvr_core OpenMP::OpenMP_CXX PRIVATE kvr_fft)
if(PELORIX_HAVE_CUDA)
  pelorix_cuda_sources(pelorix_propagation RenderKernels.cu)
else()
  target_sources(pelorix_propagation PRIVATE RenderGpuStub.cpp)
endif()

pelorix_add_tests(pelorix_propagation_tests
  SOURCES Propagation_test.cpp
  LIBS pelorix_propagation kvr_fft)

if(TARGET pelorix_world)
  add_library(pelorix_render_setup STATIC
    BeamMap.cpp
    RenderNames.cpp
    RenderSeries.cpp
    RunTime.cpp)
  target_link_libraries(pelorix_render_setup PUBLIC pelorix_propagation pelorix_world kvr_image kvr_core
    OpenMP::OpenMP_CXX)

  pelorix_add_tests(pelorix_render_setup_tests
    SOURCES BeamMap_test.cpp RenderNames_test.cpp RenderSeries_test.cpp RunTime_test.cpp
    LIBS pelorix_render_setup)
endif()

# The spectrum's fragment is read after this one: wait for the end of the folder.
function(pelorix_define_renderer)
  if(NOT (TARGET pelorix_noise AND TARGET pelorix_raster AND TARGET pelorix_spectrum AND TARGET pelorix_render_setup))
    return()
  endif()
  add_library(pelorix_render_images STATIC RenderImages.cpp)
  target_link_libraries(pelorix_render_images PUBLIC pelorix_propagation pelorix_noise_images pelorix_wave
    PRIVATE kvr_fft)

  add_library(pelorix_renderer STATIC
    RenderAttenuation.cpp
    RenderComponent.cpp
    RenderThread.cpp
    Renderer.cpp)
  target_link_libraries(pelorix_renderer PUBLIC pelorix_render_setup pelorix_render_images pelorix_raster
    pelorix_noise pelorix_spectrum pelorix_world kvr_image kvr_fft OpenMP::OpenMP_CXX)

  pelorix_add_tests(pelorix_renderer_tests
    SOURCES Renderer_test.cpp RendererFilters_test.cpp ThinFoil_test.cpp ExampleProjects_test.cpp
    LIBS pelorix_renderer PkgConfig::XRL)
  if(TARGET pelorix_renderer_tests AND TARGET resources)
    # The renders read the generated element tables; one test reads an example.
    add_dependencies(pelorix_renderer_tests resources resources_examples)
  endif()
endfunction()
cmake_language(DEFER CALL pelorix_define_renderer)
