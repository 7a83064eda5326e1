pelorix_add_benchmark(fft_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/fft_bench.cpp LIBS kvr_fft)
