pelorix_add_benchmark(noise_bench SOURCES noise_bench.cpp
  LIBS pelorix_noise OpenMP::OpenMP_CXX
  ONCE --benchmark_filter=threads:1/xrays:3/)
