// Mesh projection of one sphere onto a 1024 x 1024 cone-beam detector, with
// meshes of about 10 k and 1 M triangles, on one thread and on all threads.
// The sphere covers about 800 pixels across, so each ray crosses it twice.
//
// Counters: "triangles/s" is the casting rate, "hits/s" the rate of stored
// distances. Screens are cleared, not rebuilt, between iterations, as the
// renderer reuses them from one projection to the next.
//
// On all threads the sphere is cast as the desktop preview casts it: on the
// thread count that the earlier casts found fastest (castOnChosenThreads),
// after the first casts that try each count, which run before the timing as
// the preview's first casts run once per session. After the table come the
// speed-ups from one thread beside the cores that as many spinning threads
// obtain (ThreadRatios.h); --busy=6 runs it all beside six busy loops, e.g.
//   raster_bench --busy=6 --benchmark_filter=ProjectSphere --benchmark_repetitions=5
//                --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true

#include "renderer/casting/MeshProjection.h"
#include "renderer/casting/RasterTestSupport_test.h"
#include "ThreadRatios.h"
#include "common/core/ThreadChooser.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <omp.h>

#include <map>
#include <memory>

namespace {

using namespace raster::test;

// Rings and segments of a latitude-longitude sphere with about 2 r s triangles.
std::shared_ptr<Mesh> sphereOf(int64_t triangles) {
  static std::map<int64_t, std::shared_ptr<Mesh>> cache;
  auto& mesh = cache[triangles];
  if (!mesh) {
    const int rings = static_cast<int>(std::sqrt(double(triangles) / 4.0));
    mesh = makeSphere(glm::vec3(0.0f), 20.0f, rings, 2 * rings);
  }
  return mesh;
}

void BM_ProjectSphere(benchmark::State& state) {
  const std::shared_ptr<Mesh> mesh = sphereOf(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  World world = makeWorld(1024, 1024, 1e-4, 0.5, 0.5);
  world.sampleComponents.push_back(makeComponent(mesh));
  const Matrices m = firstMatrices(world);
  std::vector<ProjectionScreen> screens = makeScreens(world);
  std::map<int, int> chosenCounts;  // of the timed casts
  bool timed = false;
  const auto cast = [&] {
    castOnChosenThreads(world, threads, {}, [&](int chosen) {
      if (timed) ++chosenCounts[chosen];
      projectMeshesCpu(world, m.scene, m.projection, m.inverse, screens, chosen);
    });
  };
  for (int i = 0; i < kvr::ThreadChooser::firstRuns(threads); ++i) {
    for (ProjectionScreen& s : screens) s.clear();
    cast();
  }
  int64_t hits = 0;
  timed = true;
  for (auto _ : state) {
    state.PauseTiming();
    for (ProjectionScreen& s : screens) s.clear();
    state.ResumeTiming();
    cast();
    benchmark::DoNotOptimize(screens[0].pathLengths.data());
  }
  for (const auto& list : screens[0].distances) hits += static_cast<int64_t>(list.size());
  state.counters["threads"] = threads;
  // The count the timed casts ran on most often.
  int most = 0;
  for (const auto& [count, times] : chosenCounts)
    if (most == 0 || times > chosenCounts[most]) most = count;
  state.counters["chosen"] = most;
  state.counters["triangles"] = static_cast<double>(mesh->triangles.size());
  state.counters["triangles/s"] = benchmark::Counter(static_cast<double>(mesh->triangles.size()),
                                                     benchmark::Counter::kIsIterationInvariantRate);
  state.counters["hits/s"] = benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kIsIterationInvariantRate);
}

// The built-in sphere mesh (a subdivided icosahedron: 5120 facets at level 4,
// 20480 at level 5) 80 % of a detector of 256 or 1024 pixels across, on one
// thread: what a finer built-in sphere costs the mesh projection.
void BM_ProjectIcosphere(benchmark::State& state) {
  const int size = static_cast<int>(state.range(1));
  const std::shared_ptr<Mesh> mesh = makeIcosphere(20.0f, static_cast<int>(state.range(0)));
  World world = makeWorld(size, size, 1e-4 * 1024 / size, 0.5, 0.5);
  world.sampleComponents.push_back(makeComponent(mesh));
  const Matrices m = firstMatrices(world);
  std::vector<ProjectionScreen> screens = makeScreens(world);
  for (auto _ : state) {
    state.PauseTiming();
    for (ProjectionScreen& s : screens) s.clear();
    state.ResumeTiming();
    projectMeshesCpu(world, m.scene, m.projection, m.inverse, screens, 1);
    benchmark::DoNotOptimize(screens[0].pathLengths.data());
  }
  state.counters["triangles"] = static_cast<double>(mesh->triangles.size());
}

BENCHMARK(BM_ProjectIcosphere)
    ->ArgsProduct({{4, 5}, {256, 1024}})
    ->ArgNames({"subdivisions", "pixels"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Triangle counts 10 k and 1 M; thread counts 1 and all.
BENCHMARK(BM_ProjectSphere)
    ->Apply([](benchmark::internal::Benchmark* b) { b->ArgsProduct({{10000, 1000000}, {1, omp_get_max_threads()}}); })
    ->ArgNames({"triangles", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The World's defaults read the user settings, which need an application object.
  QCoreApplication app(argc, argv);
  return bench::runWithThreadRatios(argc, argv);
}
