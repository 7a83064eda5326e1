pelorix_add_benchmark(reconstruction_bench SOURCES reconstruction_bench.cpp
  YardstickNative.cpp YardstickAvx2.cpp YardstickAvx2NoGather.cpp
  LIBS pelorix_reconstruction
  ONCE --benchmark_filter=threads:1/|Memory1024)
# The yardstick is the plain loop at its best on this machine: -O3, the
# processor's own instructions (or its AVX2 alone, with and without gathers),
# no fused multiply-adds so that it makes the same sums as the back-projection,
# to the bit. Compiled only for the machine it is built on.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU")
  set(_yardstick_flags -O3 -march=native -ffp-contract=off -fopenmp-simd)
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/YardstickNative.cpp PROPERTIES
    COMPILE_OPTIONS "${_yardstick_flags}")
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/YardstickAvx2.cpp PROPERTIES
    COMPILE_OPTIONS "${_yardstick_flags};-mno-avx512f")
  # What GCC builds for processors whose gathers are slow (it then loads the
  # lanes one by one).
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/YardstickAvx2NoGather.cpp PROPERTIES
    COMPILE_OPTIONS "${_yardstick_flags};-mno-avx512f;-mtune-ctrl=^use_gather")
endif()
