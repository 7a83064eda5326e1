pelorix_add_benchmark(mesh_bench SOURCES mesh_bench.cpp LIBS kvr_mesh
  ONCE --benchmark_filter=BinaryRead)
