pelorix_add_benchmark(renderer_bench SOURCES renderer_bench.cpp LIBS pelorix_renderer kvr_testsupport
  ONCE --benchmark_filter=phase:0/oneThread:1)
target_compile_definitions(renderer_bench PRIVATE PELORIX_RESOURCES_DIR="${PELORIX_RESOURCES_DIR}")
add_dependencies(renderer_bench resources)
