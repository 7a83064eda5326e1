pelorix_add_benchmark(renderer_bench SOURCES renderer_bench.cpp LIBS pelorix_renderer kvr_testsupport
  ONCE --benchmark_filter=phase:0/oneThread:1)
target_compile_definitions(renderer_bench PRIVATE PELORIX_RESOURCES_DIR="${PELORIX_RESOURCES_DIR}")
add_dependencies(renderer_bench resources)
# bench/renderer_example.sh once, as the test command runs every benchmark: one
# round at 8 threads.
if(PELORIX_BUILD_TESTS)
  add_test(NAME bench_renderer_example COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/renderer_example.sh)
  set_tests_properties(bench_renderer_example PROPERTIES
    ENVIRONMENT "ROUNDS=1;THREADS=8;BUILD_DIR=${CMAKE_BINARY_DIR}"
    LABELS bench
    TIMEOUT 300)
endif()
