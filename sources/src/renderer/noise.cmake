# Noise model: photon statistics and camera model, CPU loops and GPU kernels.
# Two libraries, because code that includes the KISS FFT headers must not link
# VTK (which the World brings through its meshes): pelorix_noise_images holds
# the model and its image operations, pelorix_noise adds Noise::init from a World.
add_library(pelorix_noise_images STATIC
  Noise.cpp
  SensorImage.cpp)
target_include_directories(pelorix_noise_images PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
# Noise.h only names kvr::Image, so the FFT library (and its scalar type) stays
# private: users that include the World see no second kiss_fft_scalar.
target_link_libraries(pelorix_noise_images PUBLIC kvr_core OpenMP::OpenMP_CXX PRIVATE kvr_fft)
if(PELORIX_HAVE_CUDA)
  pelorix_cuda_sources(pelorix_noise_images NoiseKernels.cu)
else()
  target_sources(pelorix_noise_images PRIVATE NoiseGpuStub.cpp)
endif()

pelorix_add_tests(pelorix_noise_images_tests
  SOURCES RandnKissDraws_test.cpp NoisePixel_test.cpp NoiseModel_test.cpp SensorImage_test.cpp NoiseGpu_test.cpp
  LIBS pelorix_noise_images kvr_fft)

if(TARGET pelorix_world)
  add_library(pelorix_noise STATIC NoiseWorld.cpp)
  target_link_libraries(pelorix_noise PUBLIC pelorix_noise_images pelorix_world kvr_core)

  pelorix_add_tests(pelorix_noise_tests
    SOURCES NoiseWorld_test.cpp
    LIBS pelorix_noise)
endif()
