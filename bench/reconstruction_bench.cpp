// CPU back-projection speed in giga-updates per second (voxels x projections / s)
// against the yardstick, a plain voxel-driven nearest-pixel loop that the
// compiler vectorises with gathers for this machine (BackprojectionYardstick.h),
// both timed in each iteration on the same cone-beam scan: a 256^3 volume from
// 64 projections of 256 x 256 pixels and a 512^3 volume from 128 projections of
// 512 x 512, on 1 and 8 threads, cut into projection batches as the engine cuts
// them. `x_yardstick` is the yardstick's time over the back-projection's. The
// Avx2 runs hold the back-projection to its AVX2 path and the yardstick to
// AVX2, with gathers (`x_yardstick`) and without (`x_nogather`, as the
// compiler builds it for processors whose gathers are slow): the figures of a
// processor without AVX-512. A run fails when two volumes differ in any bit.
// Also the buffer memory a 1024^3 volume needs, and slabs of 1 to 64 slices
// (the depths a volume's last slab or a memory-bound slab plan gives) on the
// fastest unit against the portable loop, in the middle of a 512^3 volume.
//
//   bench/reconstruction_bench --benchmark_filter=Yardstick/size:256
//
// Where the time goes is in the README (Benchmarks).

#include "BenchOnce.h"
#include "reconstruction/BackprojectionKernelCPU.h"
#include "reconstruction/BackprojectionPlan.h"
#include "reconstruction/BackprojectionRow.h"

#include "BackprojectionYardstick.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <omp.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <random>
#include <vector>

namespace {

// A cubic volume of n voxels a side, n x n detector pixels, `angles` angles.
struct Scan {
  int n = 0;
  int angles = 0;
  std::vector<float> rows;     // every projection, whole, row after row (the yardstick's order)
  std::vector<float> columns;  // the same, column after column (the batch's order)
  std::vector<recon::ProjectionMatrix> matrices;
  recon::BatchSplit batches;

  Scan(int size, int angles);
};

// Source 4 volume widths from the axis, detector at magnification 1.5.
glm::mat4 coneBeamMatrix(int n, float angle) {
  const float c = (n - 1) / 2.0f;
  const float sourceDistance = 4.0f * n, focal = 1.5f * sourceDistance;
  const glm::mat4 toCentre = glm::mat4(glm::vec4(1, 0, 0, 0), glm::vec4(0, 1, 0, 0), glm::vec4(0, 0, 1, 0),
                                       glm::vec4(-c, -c, -c, 1));
  glm::mat4 rotate(1.0f);
  rotate[0] = glm::vec4(std::cos(angle), -std::sin(angle), 0, 0);
  rotate[1] = glm::vec4(std::sin(angle), std::cos(angle), 0, 0);
  // Rows: a = f x' + cu w, b = f z' + cv w, w = D + y'.
  glm::mat4 camera(0.0f);
  camera[0] = glm::vec4(focal, 0, 0, 0);
  camera[1] = glm::vec4(c, c, 0, 1);
  camera[2] = glm::vec4(0, focal, 0, 0);
  camera[3] = glm::vec4(c * sourceDistance, c * sourceDistance, 0, sourceDistance);
  return camera * rotate * toCentre;
}

Scan::Scan(int size, int count) : n(size), angles(count), rows(size_t(angles) * size_t(size) * size_t(size)) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> value(0.0f, 1.0f);
  for (float& v : rows) v = value(rng);
  columns.resize(rows.size());
  const size_t projection = size_t(n) * size_t(n);
  for (int a = 0; a < angles; ++a)
    recon::toColumnOrder(rows.data() + a * projection, n, n, columns.data() + a * projection);
  std::vector<glm::mat4> m;
  for (int a = 0; a < angles; ++a) m.push_back(coneBeamMatrix(n, 2.0f * 3.14159265f * float(a) / float(angles)));
  matrices = recon::toProjectionMatrices(m, 0, m.size());
  batches = recon::projectionBatchesCPU(n, n, angles);
}

const Scan& scanOf(int size, int angles) {
  static std::map<std::pair<int, int>, Scan> scans;
  const std::pair<int, int> key(size, angles);
  auto it = scans.find(key);
  if (it == scans.end()) it = scans.emplace(key, Scan(size, angles)).first;
  return it->second;
}

recon::RowBatch batchOf(const Scan& scan, const std::vector<float>& values, int64_t j) {
  recon::RowBatch b;
  b.values = values.data() + size_t(scan.batches.first(j)) * size_t(scan.n) * size_t(scan.n);
  b.matrices = scan.matrices.data() + scan.batches.first(j);
  b.count = int(scan.batches.sizeOf(j));
  b.width = scan.n;
  b.nRows = scan.n;
  return b;
}

bench::PlainBatch plainBatchOf(const Scan& scan, int64_t j) {
  const recon::RowBatch b = batchOf(scan, scan.rows, j);
  return {b.values, b.matrices, b.count, b.width, b.nRows};
}

// Seconds to back-project the whole scan into `volume`, batch after batch.
template <class Backprojection>
double secondsOver(const Scan& scan, std::vector<float>& volume, Backprojection run) {
  std::fill(volume.begin(), volume.end(), 0.0f);
  const auto start = std::chrono::steady_clock::now();
  for (int64_t j = 0; j < scan.batches.count; ++j) run(j);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

using Yardstick = void (*)(const bench::PlainBatch&, int, float*);

// The back-projection on `unit` against each yardstick, in each iteration;
// counters `x_<name>` give the yardstick's time over the back-projection's.
void kernelAgainst(benchmark::State& state, recon::detail::RowKernel unit,
                   const std::vector<std::pair<const char*, Yardstick>>& yardsticks) {
  if (!recon::detail::rowKernelSupported(unit)) return state.SkipWithError("this processor lacks the vector unit");
  const Scan& scan = scanOf(int(state.range(0)), int(state.range(1)));
  const int threads = int(state.range(2));
  const int n = scan.n;
  omp_set_num_threads(threads);
  std::vector<float> kernel(size_t(n) * n * n), plain(kernel.size());
  double kernelSeconds = 0.0;
  std::vector<double> plainSeconds(yardsticks.size(), 0.0);
  bool same = true;
  for (auto _ : state) {
    for (size_t i = 0; i < yardsticks.size(); ++i) {
      plainSeconds[i] += secondsOver(scan, plain, [&](int64_t j) { yardsticks[i].second(plainBatchOf(scan, j), n, plain.data()); });
      if (i == 0) {
        const double t = secondsOver(scan, kernel, [&](int64_t j) {
          recon::backprojectSlab(batchOf(scan, scan.columns, j), 0, n, n, n, kernel.data(), {}, {}, unit);
        });
        state.SetIterationTime(t);
        kernelSeconds += t;
      }
      same = same && kernel == plain;
    }
  }
  if (!same) return state.SkipWithError("the back-projection's sums differ from the yardstick's");
  const double updates = double(n) * n * n * scan.angles * double(state.iterations());
  state.counters["threads"] = threads;
  state.counters["GUPS"] = updates * 1e-9 / kernelSeconds;
  for (size_t i = 0; i < yardsticks.size(); ++i) {
    const std::string name = yardsticks[i].first;
    state.counters[name + "_GUPS"] = updates * 1e-9 / plainSeconds[i];
    state.counters["x_" + name] = plainSeconds[i] / kernelSeconds;
  }
}

void BM_BackprojectionVsYardstick(benchmark::State& state) {
  kernelAgainst(state, recon::detail::bestRowKernel(), {{"yardstick", bench::yardstickNative}});
}

void BM_BackprojectionVsYardstickAvx2(benchmark::State& state) {
  kernelAgainst(state, recon::detail::RowKernel::Avx2,
                {{"yardstick", bench::yardstickAvx2}, {"nogather", bench::yardstickAvx2NoGather}});
}

// A 64^3 volume from 16 projections on one thread when the benchmark runs once.
void scans(benchmark::internal::Benchmark* b) {
  b->ArgNames({"size", "projections", "threads"});
  if (bench::once()) {
    b->Args({64, 16, 1});
  } else {
    for (const auto& [size, projections] : {std::pair(256, 64), std::pair(512, 128)})
      for (int threads : {1, 8}) b->Args({size, projections, threads});
  }
  b->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
}
BENCHMARK(BM_BackprojectionVsYardstick)->Apply(scans);
BENCHMARK(BM_BackprojectionVsYardstickAvx2)->Apply(scans);

// A slab of `depth` slices from the middle of a 512^3 volume, 128 projections,
// on 1 and 8 threads: giga-updates per second of the fastest unit, checked bit
// for bit against the portable loop (a 64^3 volume from 16 projections when
// the benchmark runs once).
void BM_BackprojectionSlabDepth(benchmark::State& state) {
  const Scan& scan = scanOf(bench::sized(512, 64), bench::sized(128, 16));
  const int n = scan.n;
  const int64_t depth = state.range(0), z0 = (n - depth) / 2;
  omp_set_num_threads(int(state.range(1)));
  std::vector<float> slab(size_t(n) * size_t(n) * size_t(depth)), portable(slab.size());
  const auto run = [&](std::vector<float>& out, recon::detail::RowKernel unit) {
    std::fill(out.begin(), out.end(), 0.0f);
    const auto start = std::chrono::steady_clock::now();
    for (int64_t j = 0; j < scan.batches.count; ++j)
      recon::backprojectSlab(batchOf(scan, scan.columns, j), z0, depth, n, n, out.data(), {}, {}, unit);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  run(portable, recon::detail::RowKernel::Portable);
  double seconds = 0.0;
  for (auto _ : state) {
    const double t = run(slab, recon::detail::bestRowKernel());
    state.SetIterationTime(t);
    seconds += t;
  }
  if (slab != portable) return state.SkipWithError("the slab's sums differ from the portable loop's");
  state.counters["depth"] = double(depth);
  state.counters["threads"] = double(state.range(1));
  state.counters["GUPS"] = double(n) * n * double(depth) * scan.angles * double(state.iterations()) * 1e-9 / seconds;
}
BENCHMARK(BM_BackprojectionSlabDepth)
    ->ArgNames({"depth", "threads"})
    ->ArgsProduct({{1, 16, 24, 31, 32, 64}, {1, 8}})
    ->UseManualTime()
    ->Iterations(bench::sized(5, 1))
    ->Unit(benchmark::kMillisecond);

// Buffers of a 1024^3 reconstruction from 1440 projections of 1024 x 1024,
// computed from the slab and batch plan (nothing of that size is allocated).
void BM_Memory1024(benchmark::State& state) {
  const int64_t n = 1024, projections = 1440;
  recon::BatchSplit slabs, batches;
  for (auto _ : state) {
    slabs = recon::sliceBatches(n, n, n);
    batches = recon::projectionBatchesCPU(n, n, projections);
    benchmark::DoNotOptimize(slabs);
  }
  const double mib = 4.0 / (1024.0 * 1024.0);
  const double slab = double(slabs.size) * n * n * mib;
  const double rows = double(batches.size) * n * n * mib;  // upper bound: a slab reads only its rows
  // A thread's sums of one work item: the column loop's slices by as many rows
  // as hold the sums of blockRows rows of 16 slices.
  const double sums = double(omp_get_num_procs()) * 16 * recon::TileShape().blockRows * n * mib;
  const double read = double(n) * n * mib;  // one projection's rows before they are put in column order
  state.counters["slabs"] = double(slabs.count);
  state.counters["slab_MiB"] = slab;
  state.counters["batch_MiB"] = rows;
  state.counters["peak_MiB"] = slab + rows + read + sums;
}
BENCHMARK(BM_Memory1024)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
