pelorix_add_benchmark(fft_bench SOURCES fft_bench.cpp LIBS kvr_fft)
