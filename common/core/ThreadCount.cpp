#include "ThreadCount.h"

#include <omp.h>

#include <algorithm>

int maxThreadCount() {
  constexpr int kPerProcessor = 4;
  constexpr int kFloor = 64;
  return std::max(kFloor, kPerProcessor * omp_get_num_procs());
}

bool isThreadCountAllowed(int n) { return n == -1 || (n >= 1 && n <= maxThreadCount()); }
