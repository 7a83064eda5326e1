// CPU back-projection speed in giga-updates per second (voxels x projections / s)
// for a 256^3 volume from 360 cone-beam projections of 256 x 256 pixels, on one
// thread and on all threads, and the buffer memory a 1024^3 volume needs.

#include "reconstruction/BackprojectionKernelCPU.h"
#include "reconstruction/BackprojectionPlan.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <omp.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kVolume = 256;
constexpr int kDetector = 256;
constexpr int kAngles = 360;

// Source 4 volume widths from the axis, detector at magnification 1.5.
glm::mat4 coneBeamMatrix(int angle) {
  const float t = 2.0f * 3.14159265f * float(angle) / float(kAngles);
  const float c = (kVolume - 1) / 2.0f, centre = (kDetector - 1) / 2.0f;
  const float sourceDistance = 4.0f * kVolume, focal = 1.5f * sourceDistance;
  const glm::mat4 toCentre = glm::mat4(glm::vec4(1, 0, 0, 0), glm::vec4(0, 1, 0, 0), glm::vec4(0, 0, 1, 0),
                                       glm::vec4(-c, -c, -c, 1));
  glm::mat4 rotate(1.0f);
  rotate[0] = glm::vec4(std::cos(t), -std::sin(t), 0, 0);
  rotate[1] = glm::vec4(std::sin(t), std::cos(t), 0, 0);
  // Rows: a = f x' + cu w, b = f z' + cv w, w = D + y'.
  glm::mat4 camera(0.0f);
  camera[0] = glm::vec4(focal, 0, 0, 0);
  camera[1] = glm::vec4(centre, centre, 0, 1);
  camera[2] = glm::vec4(0, focal, 0, 0);
  camera[3] = glm::vec4(centre * sourceDistance, centre * sourceDistance, 0, sourceDistance);
  return camera * rotate * toCentre;
}

struct Scan {
  std::vector<float> rows;
  std::vector<recon::ProjectionMatrix> matrices;

  Scan() : rows(size_t(kAngles) * kDetector * kDetector) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    for (float& v : rows) v = value(rng);
    std::vector<glm::mat4> m;
    for (int a = 0; a < kAngles; ++a) m.push_back(coneBeamMatrix(a));
    matrices = recon::toProjectionMatrices(m, 0, m.size());
  }
};

void BM_Backprojection256(benchmark::State& state) {
  static const Scan scan;
  const int threads = state.range(0) == 0 ? omp_get_num_procs() : int(state.range(0));
  omp_set_num_threads(threads);
  recon::RowBatch batch;
  batch.values = scan.rows.data();
  batch.matrices = scan.matrices.data();
  batch.count = kAngles;
  batch.width = kDetector;
  batch.nRows = kDetector;
  std::vector<float> volume(size_t(kVolume) * kVolume * kVolume);
  for (auto _ : state) {
    recon::backprojectSlab(batch, 0, kVolume, kVolume, kVolume, volume.data());
    benchmark::DoNotOptimize(volume.data());
  }
  const double updates = double(kVolume) * kVolume * kVolume * kAngles;
  state.counters["threads"] = threads;
  state.counters["GUPS"] = benchmark::Counter(updates * 1e-9 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Backprojection256)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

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
  const double sums = double(omp_get_num_procs()) * n * mib;
  state.counters["slabs"] = double(slabs.count);
  state.counters["slab_MiB"] = slab;
  state.counters["batch_MiB"] = rows;
  state.counters["peak_MiB"] = slab + rows + sums;
}
BENCHMARK(BM_Memory1024)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
