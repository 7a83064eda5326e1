find_package(benchmark REQUIRED)
# pelorix_add_benchmark(<name> SOURCES ... LIBS ... ONCE <arguments...> [DISPLAY])
# With the tests, ctest's bench_<name> runs the program once at its smallest
# sizes: ONCE gives the arguments that choose them (a --benchmark_filter of
# each benchmark's smallest row, the program's own options), and
# PELORIX_BENCH_ONCE (bench/BenchOnce.h) shrinks what its benchmarks build and
# takes one iteration of those that set their count (the others run for the
# least time, 1 ms). A benchmark that no longer runs (an error, a crash, a
# filter that matches nothing) fails the test; its figures mean nothing. DISPLAY: the program shows windows on the X server the test command
# runs under (label "display"); where DISPLAY is unset the test is skipped.
function(pelorix_add_benchmark name)
  cmake_parse_arguments(ARG "DISPLAY" "" "SOURCES;LIBS;ONCE" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  if(NOT PELORIX_BUILD_TESTS)
    return()
  endif()
  if(NOT ARG_ONCE)
    message(FATAL_ERROR "pelorix_add_benchmark(${name}): ONCE names the arguments of its smallest rows")
  endif()
  add_test(NAME bench_${name} COMMAND ${name} ${ARG_ONCE} --benchmark_min_time=0.001)
  set(labels bench)
  if(ARG_DISPLAY)
    list(APPEND labels display)
  endif()
  set_tests_properties(bench_${name} PROPERTIES
    ENVIRONMENT "PELORIX_BENCH_ONCE=1"
    LABELS "${labels}"
    FAIL_REGULAR_EXPRESSION "ERROR OCCURRED;Failed to match any benchmarks"
    SKIP_REGULAR_EXPRESSION "run it under xvfb-run"
    TIMEOUT 300)
endfunction()
