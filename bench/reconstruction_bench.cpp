// CPU back-projection speed in giga-updates per second (voxels x projections / s)
// against a plain voxel-driven loop, both timed in each iteration on the same
// cone-beam scan: a 256^3 volume from 360 projections of 256 x 256 pixels and a
// 512^3 volume from 720 projections of 512 x 512, on 1, 2, 4 and 8 threads, cut
// into projection batches as the engine cuts them. `speedup` is the plain loop's
// time over the back-projection's; the run fails when the two volumes differ in
// any bit. Also the buffer memory a 1024^3 volume needs.
//
//   bench/reconstruction_bench --benchmark_filter=VsPlainLoop/256

#include "reconstruction/BackprojectionKernelCPU.h"
#include "reconstruction/BackprojectionPlan.h"
#include "reconstruction/BackprojectionRow.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <omp.h>

#include <chrono>
#include <cmath>
#include <map>
#include <random>
#include <vector>

namespace {

// A cubic volume of n voxels a side, n x n detector pixels, 720 n / 512 angles.
struct Scan {
  int n = 0;
  int angles = 0;
  std::vector<float> rows;     // every projection, whole, row after row (the plain loop's order)
  std::vector<float> columns;  // the same, column after column (the batch's order)
  std::vector<recon::ProjectionMatrix> matrices;
  recon::BatchSplit batches;

  explicit Scan(int size);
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

Scan::Scan(int size) : n(size), angles(720 * size / 512), rows(size_t(angles) * size_t(size) * size_t(size)) {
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

const Scan& scanOf(int size) {
  static std::map<int, Scan> scans;
  auto it = scans.find(size);
  if (it == scans.end()) it = scans.emplace(size, Scan(size)).first;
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

// The reference: one row of voxels at a time, every projection of the batch in
// turn, x innermost for the vectoriser, built for the best vector unit of the
// CPU; it reads the projections row after row, as stored in the file (its batch
// holds Scan::rows), and makes the same sums as the engine.
__attribute__((target_clones("avx512f", "avx2", "default"))) void plainRow(const recon::DetectorLine& line,
                                                                           const recon::RowBatch& b, int k, int n,
                                                                           float* __restrict sum) {
  const float* values = b.values + size_t(k) * size_t(b.nRows) * size_t(b.width);
  const int width = b.width, firstRow = b.firstRow, rowLimit = b.firstRow + b.nRows;
#pragma omp simd
  for (int x = 0; x < n; ++x) {
    const recon::DetectorPoint p = recon::projectOnLine(line, float(x));
    const int u = recon::nearestPixel(p.u, width);
    const int r = recon::nearestPixel(p.v, rowLimit) - firstRow;
    const int inside = -int((u | r) >= 0);  // branch-free, or g++ leaves the loop scalar
    const float value = values[(r * width + u) & inside];
    sum[x] += (inside != 0 && value == value) ? value : 0.0f;
  }
}

void plainBackprojection(const recon::RowBatch& b, int n, float* volume) {
#pragma omp parallel
  {
    std::vector<float> sum(size_t(n), 0.0f);
#pragma omp for collapse(2) schedule(static)
    for (int z = 0; z < n; ++z) {
      for (int y = 0; y < n; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (int k = 0; k < b.count; ++k)
          plainRow(recon::detectorLine(b.matrices[k], float(y), float(z)), b, k, n, sum.data());
        float* out = volume + (size_t(z) * size_t(n) + size_t(y)) * size_t(n);
        for (int x = 0; x < n; ++x) out[x] += sum[size_t(x)];
      }
    }
  }
}

template <class Backprojection>
double secondsOver(const Scan& scan, const std::vector<float>& values, std::vector<float>& volume,
                   Backprojection run) {
  std::fill(volume.begin(), volume.end(), 0.0f);
  const auto start = std::chrono::steady_clock::now();
  for (int64_t j = 0; j < scan.batches.count; ++j) run(batchOf(scan, values, j));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_BackprojectionVsPlainLoop(benchmark::State& state) {
  const Scan& scan = scanOf(int(state.range(0)));
  const int threads = int(state.range(1));
  const int n = scan.n;
  omp_set_num_threads(threads);
  std::vector<float> tiled(size_t(n) * n * n), plain(tiled.size());
  double tiledSeconds = 0.0, plainSeconds = 0.0;
  for (auto _ : state) {
    plainSeconds += secondsOver(scan, scan.rows, plain,
                                [&](const recon::RowBatch& b) { plainBackprojection(b, n, plain.data()); });
    const double t = secondsOver(scan, scan.columns, tiled, [&](const recon::RowBatch& b) {
      recon::backprojectSlab(b, 0, n, n, n, tiled.data());
    });
    state.SetIterationTime(t);
    tiledSeconds += t;
  }
  if (tiled != plain) state.SkipWithError("the back-projection's sums differ from the plain loop's");
  const double updates = double(n) * n * n * scan.angles * double(state.iterations());
  state.counters["threads"] = threads;
  state.counters["GUPS"] = updates * 1e-9 / tiledSeconds;
  state.counters["plain_GUPS"] = updates * 1e-9 / plainSeconds;
  state.counters["speedup"] = plainSeconds / tiledSeconds;
}
BENCHMARK(BM_BackprojectionVsPlainLoop)
    ->ArgNames({"size", "threads"})
    ->ArgsProduct({{256, 512}, {1, 2, 4, 8}})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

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
  // A thread's sums of one work item: at most 16 slices (the column loop's) by 32 rows.
  const double sums = double(omp_get_num_procs()) * recon::detail::kColumnLanes * recon::TileShape().blockRows * n * mib;
  const double read = double(n) * n * mib;  // one projection's rows before they are put in column order
  state.counters["slabs"] = double(slabs.count);
  state.counters["slab_MiB"] = slab;
  state.counters["batch_MiB"] = rows;
  state.counters["peak_MiB"] = slab + rows + read + sums;
}
BENCHMARK(BM_Memory1024)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
