# The complex wave behind the sample: conversion of the projection screens
# into a wave, Fresnel propagation and its device code, and the wave screens.
add_library(pelorix_wave STATIC
  FresnelGeometry.cpp
  Propagation.cpp
  WaveConversion.cpp
  WaveScreen.cpp)
target_include_directories(pelorix_wave PUBLIC ${PELORIX_SOURCES_DIR})
target_link_libraries(pelorix_wave PUBLIC pelorix_casting kvr_fft kvr_core glm::glm OpenMP::OpenMP_CXX
  PRIVATE Qt5::Gui)
if(PELORIX_HAVE_CUDA)
  pelorix_cuda_sources(pelorix_wave PropagationKernels.cu WaveConversionGpu.cu)
else()
  target_sources(pelorix_wave PRIVATE PropagationGpuStub.cpp WaveConversionGpuStub.cpp)
endif()

pelorix_add_tests(pelorix_wave_tests
  SOURCES WaveConversion_test.cpp WaveScreen_test.cpp Propagation_test.cpp
  LIBS pelorix_wave Qt5::Gui)
