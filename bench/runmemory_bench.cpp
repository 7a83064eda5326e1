// The desktop program's resident memory over Run/Stop cycles in one process:
// the projection tab's worker (RendererWorker on a thread of its own, started
// as workers::startOnThread starts it) on the bundled example at 1024 x 1024
// pixels (64 x 64 when the benchmark runs once), stopped once it has saved --images=K images (20 by default), its
// images then removed, ten times (--cycles=N).
//
// Counters: rss_before_MB, before the first run (the example loaded);
// rss_after_<i>_MB, once run i has ended and its images are gone, and
// heap_after_<i>_MB, what malloc hands out then (a leak grows it; memory
// freed but kept by the allocator grows only the resident figure); growth_MB,
// the last resident figure minus rss_before_MB. The target is a growth below
// 100 MB.
// The figures go to the standard output too, one line per cycle.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include "BenchOnce.h"
#include "common/mesh/MeshManager.h"
#include "interface/workers/RendererWorker.h"
#include "interface/workers/WorkerThread.h"
#include "world/World.h"
#include "world/elements/PeriodicTable.h"

namespace {

namespace fs = boost::filesystem;

int cycles = 10;
int imagesPerRun = 20;

// What the program holds through malloc, in every arena: beside the
// resident figure, it tells memory kept from memory freed but not given back.
double heapInUseMegabytes() {
  const struct mallinfo2 info = ::mallinfo2();
  return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

double residentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The example's project folder copied into `to`, its World read from there,
// at the detector size the desktop user chose.
World exampleWorld(const fs::path& to) {
  const std::string resources = PELORIX_RESOURCES_DIR;
  const fs::path example = fs::path(resources) / "examples" / "water_sphere_cone";
  fs::create_directories(to);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(example)) {
    const fs::path target = to / fs::relative(entry.path(), example);
    if (fs::is_directory(entry.path()))
      fs::create_directories(target);
    else
      fs::copy_file(entry.path(), target);
  }
  PeriodicTable::getInstance(false).load(resources);
  MeshManager::getInstance().reset(to / "data", fs::path(resources) / "meshes");
  World world;
  world.setPaths(resources, to.string());
  if (world.readProjectFile((to / "water_sphere_cone.vexa").string()) != ReadStatus(0))
    throw std::runtime_error("the example project cannot be read");
  world.width = world.height = bench::sized(1024, 64);
  world.projectionsDirectory = (to / "projections").string();
  return world;
}

// One Run/Stop cycle: the worker is stopped from this (the GUI) thread once
// it has saved enough images, as the Stop button stops it. Returns the run's
// error, if any.
QString runAndStop(const World& world) {
  auto* worker = new RendererWorker(world);
  worker->setAcquisitionFolder(world.projectionsDirectory);
  bool ended = false;
  int saved = 0;
  QString failed;
  QObject context;
  QThread* thread = workers::startOnThread(worker, [&](RendererWorker* w) {
    QObject::connect(w, &RendererWorker::progress, &context, [&, w] {
      if (++saved == imagesPerRun) w->cancel();
    });
    QObject::connect(w, &RendererWorker::finished, &context, [&] { ended = true; });
    QObject::connect(w, &RendererWorker::error, &context, [&](const QString& message) {
      failed = message;
      ended = true;
    });
  });
  while (!ended) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  thread->wait();
  delete worker;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  fs::remove_all(world.projectionsDirectory);
  return failed;
}

void BM_RunStopCycles(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / fs::unique_path("runmemory-%%%%-%%%%");
  const World world = exampleWorld(folder / "water_sphere_cone");
  const double before = residentMegabytes();
  std::printf("before the first run: %.0f MB resident, %.0f MB in use through malloc\n", before,
              heapInUseMegabytes());
  double after = before;
  for (auto _ : state) {
    for (int i = 1; i <= cycles; ++i) {
      const QString failed = runAndStop(world);
      if (!failed.isEmpty()) {
        state.SkipWithError(("run " + std::to_string(i) + " failed: " + failed.toStdString()).c_str());
        break;
      }
      after = residentMegabytes();
      const double heap = heapInUseMegabytes();
      std::printf("after run %d: %.0f MB resident, %.0f MB in use through malloc\n", i, after, heap);
      state.counters["rss_after_" + std::to_string(i) + "_MB"] = after;
      state.counters["heap_after_" + std::to_string(i) + "_MB"] = heap;
    }
  }
  state.counters["rss_before_MB"] = before;
  state.counters["growth_MB"] = after - before;
  fs::remove_all(folder);
}
BENCHMARK(BM_RunStopCycles)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--cycles=", 9) == 0) cycles = std::stoi(argv[i] + 9);
    if (std::strncmp(argv[i], "--images=", 9) == 0) imagesPerRun = std::stoi(argv[i] + 9);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
