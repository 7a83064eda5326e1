# Resident memory of the desktop program's run worker over ten Run/Stop
# cycles of the bundled example in one process.
pelorix_add_benchmark(runmemory_bench SOURCES runmemory_bench.cpp LIBS pelorix_workers
  ONCE --cycles=1 --images=1)
target_compile_definitions(runmemory_bench PRIVATE PELORIX_RESOURCES_DIR="${PELORIX_RESOURCES_DIR}")
add_dependencies(runmemory_bench resources resources_examples)
