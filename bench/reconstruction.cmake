pelorix_add_benchmark(reconstruction_bench SOURCES reconstruction_bench.cpp
  LIBS pelorix_reconstruction)
# The plain loop must make the same sums as the back-projection, to the bit.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/reconstruction_bench.cpp PROPERTIES
    COMPILE_OPTIONS "-ffp-contract=off")
endif()
