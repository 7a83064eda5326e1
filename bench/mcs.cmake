# Monte Carlo photon transport speed (CPU path), photons per second per thread.
pelorix_add_benchmark(mcs_bench SOURCES mcs_bench.cpp LIBS pelorix_mcs
  ONCE --benchmark_filter=Bone/threads:1/|threads:1/batch:50000/)
target_compile_definitions(mcs_bench PRIVATE PELORIX_RESOURCES_DIR="${PELORIX_RESOURCES_DIR}")
# The scene reads the element tables and the Rayleigh data of the resources folder.
add_dependencies(mcs_bench resources)
