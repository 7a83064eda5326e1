// Seconds per projection of the CPU renderer: a 1024 x 1024 detector, a water
// sphere of about 100 000 triangles, 10 energy bands with photon noise, with
// and without phase contrast, on one thread and on all threads. With T
// threads a series of T projections runs, one per thread, as in a full run.

#include "BenchOnce.h"
#include "renderer/Renderer.h"
#include "renderer/RendererTestSupport_test.h"
#include "common/testsupport/TempDir.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>

namespace {

// 128 x 128 pixels and some 2000 triangles when the benchmark runs once.
World benchWorld(const std::string& project, bool phase) {
  World world = render::test::lineSourceWorld(bench::sized(1024, 128), true, project);
  world.detector.screen.pixelSize_X = 1e-6;  // fringes of ~2 um: phase contrast where allowed
  world.detector.screen.pixelSize_Y = 1e-6;
  world.source.energy = 30000.0;
  world.source.sigmaEnergy = 5000.0;
  world.components = 10;
  world.disableNoise = false;
  world.disablePhaseSim = !phase;
  // 2 * 224 * 224 = 100 352 triangles.
  const int facets = bench::sized(224, 32);
  world.sampleComponents.push_back(render::test::waterObject(raster::test::makeSphere({}, 0.2f, facets, facets)));
  return world;
}

void BM_SecondsPerProjection(benchmark::State& state) {
  const bool phase = state.range(0) != 0;
  const int threads = state.range(1) == 0 ? omp_get_max_threads() : 1;
  kvr::test::TempDir project, out;
  World world = benchWorld(project.path().string(), phase);
  world.setNcpu(threads, false);
  world.n = threads;  // one projection matrix per image of the series
  Renderer renderer(world);
  world.renderMode = World::proj;
  double seconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    renderer.simulate(World::proj, out.path().string() + "/proj_", threads);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["threads"] = threads;
  state.counters["s_per_projection"] = seconds / (double(state.iterations()) * threads);
}

BENCHMARK(BM_SecondsPerProjection)
    ->ArgNames({"phase", "oneThread"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setOrganizationName("Kelvara");
  QCoreApplication::setApplicationName("Pelorix");
  QStandardPaths::setTestModeEnabled(true);  // leave the user's settings alone
  QCoreApplication app(argc, argv);
  render::test::loadElements();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
