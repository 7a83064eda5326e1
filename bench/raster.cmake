pelorix_add_benchmark(raster_bench SOURCES raster_bench.cpp LIBS pelorix_casting kvr_testsupport
  ONCE --benchmark_filter=subdivisions:4/pixels:256|triangles:10000/threads:1)
