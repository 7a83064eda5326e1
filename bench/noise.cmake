pelorix_add_benchmark(noise_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/noise_bench.cpp
  LIBS pelorix_noise_images kvr_fft)
