# Start-up: the element data of the resources folder, loaded at 1, 4 and 8 threads.
pelorix_add_benchmark(elements_bench SOURCES elements_bench.cpp LIBS pelorix_elements
  ONCE --benchmark_filter=threads:1/)
target_compile_definitions(elements_bench PRIVATE PELORIX_RESOURCES_DIR="${PELORIX_RESOURCES_DIR}")
add_dependencies(elements_bench resources_elements)
