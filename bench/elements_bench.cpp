// Seconds to load the element data (PeriodicTable::load) of the generated
// resources folder: what every start of both programs pays once, at 1, 4
// and 8 threads. The target is at most 0.1 s.

#include "common/core/Log.h"
#include "world/elements/PeriodicTable.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include "ThreadRatios.h"

namespace {

void BM_PeriodicTableLoad(benchmark::State& state) {
  kvr::log::setLevel(kvr::log::Severity::warning);
  const int threads = static_cast<int>(state.range(0));
  const int saved = omp_get_max_threads();
  omp_set_num_threads(threads);
  PeriodicTable& table = PeriodicTable::getInstance(false);
  for (auto _ : state) table.load(PELORIX_RESOURCES_DIR);
  omp_set_num_threads(saved);
  state.counters["threads"] = threads;
}

BENCHMARK(BM_PeriodicTableLoad)->ArgName("threads")->Arg(1)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::runWithThreadRatios(argc, argv); }
