pelorix_add_benchmark(worldchange_bench SOURCES worldchange_bench.cpp gui_bench_main.cpp LIBS pelorix_document pelorix_mcs kvr_testsupport
  ONCE --benchmark_filter=Copy/100$|Decided/100/0|DocumentChange|SetUpErrors)
# The set-up check reads the element tables of the resources folder.
target_compile_definitions(worldchange_bench PRIVATE PELORIX_RESOURCES_DIR="${PELORIX_RESOURCES_DIR}")
add_dependencies(worldchange_bench resources)
