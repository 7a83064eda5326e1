pelorix_add_benchmark(reconstruction_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/reconstruction_bench.cpp
  LIBS pelorix_reconstruction)
