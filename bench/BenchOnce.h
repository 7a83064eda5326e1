#pragma once
// The test command runs every benchmark program once, at its smallest sizes
// (ctest's bench_<name>, bench/00-common.cmake), so that a benchmark that no
// longer runs fails the tests. It sets PELORIX_BENCH_ONCE: the benchmarks then
// build the least that still takes their every step, and run it once. Their
// figures mean nothing then.

#include <cstdlib>

namespace bench {

inline bool once() {
  static const bool set = std::getenv("PELORIX_BENCH_ONCE") != nullptr;
  return set;
}

// `full` for the figures, `least` when the benchmark runs once.
template <class T>
T sized(T full, T least) {
  return once() ? least : full;
}

}  // namespace bench
