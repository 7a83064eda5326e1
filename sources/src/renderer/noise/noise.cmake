# Noise model of a World: photon statistics and the camera model, CPU loops and
# GPU kernels; and the Monte Carlo scaling (World::getMonteCarloScaling), which
# needs the spectrum and the noise model of a World.
add_library(pelorix_noise STATIC
  MonteCarloScaling.cpp
  Noise.cpp
  NoiseWorld.cpp
  SensorImage.cpp)
target_include_directories(pelorix_noise PUBLIC ${PELORIX_SOURCES_DIR})
target_link_libraries(pelorix_noise PUBLIC pelorix_spectrum pelorix_world kvr_fft kvr_core OpenMP::OpenMP_CXX)
if(PELORIX_HAVE_CUDA)
  pelorix_cuda_sources(pelorix_noise NoiseKernels.cu)
else()
  target_sources(pelorix_noise PRIVATE NoiseGpuStub.cpp)
endif()

pelorix_add_tests(pelorix_noise_tests
  SOURCES RandnKissDraws_test.cpp NoisePixel_test.cpp NoiseModel_test.cpp SensorImage_test.cpp NoiseGpu_test.cpp
    NoiseWorld_test.cpp MonteCarloScaling_test.cpp
  LIBS pelorix_noise pelorix_spectrum_testsupport)
