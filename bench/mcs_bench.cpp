// Speed of the Monte Carlo CPU path in photons per second per thread, at 1, 4
// and 8 threads (the per-thread figure stays flat when the batch scales):
// transport through a water cylinder (20 cm across) with a cortical-bone
// insert, and the worker's end-to-end batch on a water sphere. After the
// table come the speed-ups from one thread and the cores that as many spinning
// threads obtain at that moment (ThreadRatios.h). On a busy machine:
//   mcs_bench --busy=6 --benchmark_filter=EndToEnd --benchmark_repetitions=5
//             --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>
#include <omp.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "world/elements/CompositeMaterial.h"
#include "common/core/Log.h"
#include "MCS/geometry/Meshed.h"
#include "MCS/geometry/SimpleMeshes.h"
#include "MCS/SimulationBuilder.h"
#include "world/elements/PeriodicTable.h"
#include "ThreadRatios.h"

using namespace mcs;

namespace {

std::shared_ptr<CompositeMaterial> compositeOf(const std::vector<std::pair<const char*, double>>& fractions,
                                               const char* name) {
  auto material = std::make_shared<CompositeMaterial>(false);
  material->name = name;
  for (const auto& [symbol, w] : fractions) material->addElement(std::make_shared<Element>(symbol), w);
  return material;
}

std::shared_ptr<CompositeMaterial> water() {
  return compositeOf({{"H", 0.111894}, {"O", 0.888106}}, "Water");
}

// The engine as the Monte Carlo worker sets it up (world box from the source
// to the panel, detector slab, meshes), CPU path, a 30-80 keV line spectrum.
struct Engine {
  explicit Engine(double aperture) {
    kvr::log::setLevel(kvr::log::Severity::warning);  // no per-batch step lines in the figures
    PeriodicTable& table = PeriodicTable::getInstance(false);
    if (!table.isLoaded()) table.load(PELORIX_RESOURCES_DIR);
    engine.setUseGPU(false);
    engine.addObject(std::make_shared<Aabb>(glm::vec3(0, 0, -0.25f), glm::vec3(0.5f, 0.5f, 1.5f), false), -1, -1,
                     glm::vec3(1), 0.9f);
    auto detector = std::make_shared<Aabb>(glm::vec3(0, 0, 0.5f), glm::vec3(0.5f, 0.5f, 1e-12f), false);
    detector->isDetector = true;
    engine.addObject(detector, 0, -1, glm::vec3(0, 1, 0), 0.5f);
    engine.source = std::make_shared<ConeBeamSource>();
    engine.source->set_position(0, 0, -1.0f);
    engine.source->set_orientation(0, -1.5707963f, 0);
    engine.source->set_aperture(aperture);
    engine.source->set_energySpectrum({30000, 40000, 50000, 60000, 70000, 80000}, {0.5f, 1.0f, 1.0f, 0.8f, 0.5f, 0.2f});
    for (uint8_t p = 0; p < 3; ++p) engine.enableProcess(p);
    engine.parameters.nbBins = 1000;
    engine.parameters.minEnergy = 0.01f;
    engine.parameters.maxEnergy = 1.0f;
    engine.dataFolder = PELORIX_RESOURCES_DIR;
  }

  int addMesh(std::vector<glm::vec3> triangles, glm::vec3 centre, int parent, uint32_t material) {
    auto mesh = std::make_shared<Meshed>(false);
    mesh->set_triangles(triangles);
    mesh->setTransform(glm::mat3(1.0f));
    mesh->centre = centre;
    return engine.addObject(mesh, parent, static_cast<int32_t>(material), glm::vec3(1, 1, 0), 0.5f);
  }

  void prepare(uint32_t batch, std::shared_ptr<FlatPanelDetector> panel) {
    engine.setParticleBuilder(std::make_shared<ParticleBuilder>(batch, 42, false));
    engine.detector = std::move(panel);
    engine.buildTables();
    engine.uploadParameters();
    engine.uploadObjects();
  }

  SimulationBuilder engine;
};

// Water cylinder (20 cm across, axis y) with a cortical-bone insert.
Engine& cylinderWithBone() {
  static Engine* scene = [] {
    auto* e = new Engine(0.12);
    const uint32_t w = e->engine.addMaterial(water(), 1000.0f);
    // Cortical bone (ICRU 46 mass fractions).
    const uint32_t bone = e->engine.addMaterial(
        compositeOf({{"H", 0.034}, {"C", 0.155}, {"N", 0.042}, {"O", 0.435}, {"Na", 0.001}, {"Mg", 0.002},
                     {"P", 0.103}, {"S", 0.003}, {"Ca", 0.225}},
                    "CorticalBone"),
        1920.0f);
    const int phantom = e->addMesh(cylinderTriangles(0.1f, 0.1f, 64), glm::vec3(0), 0, w);
    e->addMesh(cylinderTriangles(0.02f, 0.08f, 32), glm::vec3(0.04f, 0, 0), phantom, bone);
    e->prepare(20000, nullptr);
    return e;
  }();
  return *scene;
}

void reportPhotons(benchmark::State& state, uint32_t batch, int threads) {
  const double photons = static_cast<double>(state.iterations()) * batch;
  state.SetItemsProcessed(static_cast<int64_t>(photons));
  state.counters["photons/s/thread"] = benchmark::Counter(photons / threads, benchmark::Counter::kIsRate);
}

void oneFourEightThreads(benchmark::internal::Benchmark* b) {
  b->ArgName("threads");
  for (int threads : {1, 4, 8}) b->Arg(threads);
}

// Source and transport only: the navigator's speed.
void BM_CpuNavigatorWaterCylinderWithBone(benchmark::State& state) {
  SimulationBuilder& engine = cylinderWithBone().engine;
  const int threads = static_cast<int>(state.range(0));
  engine.nbThreads = threads;
  bench::ThreadTimeMeter meter;
  for (auto _ : state) engine.run();
  meter.report(state, threads);
  reportPhotons(state, engine.particleBuilder->nbParticles, threads);
}

// The CPU column is the whole process's CPU time: on a busy machine the wall
// time of all threads says little, while CPU time per photon that stays flat
// from one thread to all shows loops free of shared-state contention.
BENCHMARK(BM_CpuNavigatorWaterCylinderWithBone)
->Apply(oneFourEightThreads)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The worker's end-to-end batch on a 10 cm water sphere: source, transport, a
// 256 x 256 panel and its three TIFF files rewritten after the batch. Batches
// of 50 000 photons show the cost of those files; the worker's own batches
// are far larger (up to 5 120 000 photons), as the 1 000 000 of the second size.
Engine& waterSphere(uint32_t batch) {
  static std::map<uint32_t, Engine*> scenes;
  Engine*& scene = scenes[batch];
  if (scene == nullptr) {
    scene = new Engine(0.2);
    const uint32_t w = scene->engine.addMaterial(water(), 1000.0f);
    scene->addMesh(sphereTriangles(0.05f, 24, 32), glm::vec3(0), 0, w);
    auto panel = std::make_shared<FlatPanelDetector>();
    panel->nx = panel->ny = 256;
    panel->pixelSizeX = panel->pixelSizeY = 0.5f / 256;
    panel->outputFolder = boost::filesystem::temp_directory_path().string();
    panel->set_energyResponse(std::vector<float>(100, 1.0f), 0.0f, 1e6f);
    panel->init();
    scene->prepare(batch, panel);
  }
  return *scene;
}

void BM_CpuEndToEndWaterSphere(benchmark::State& state) {
  SimulationBuilder& engine = waterSphere(static_cast<uint32_t>(state.range(1))).engine;
  const int threads = static_cast<int>(state.range(0));
  engine.nbThreads = threads;
  bench::ThreadTimeMeter meter;
  for (auto _ : state) engine.run();
  meter.stop();
  // The files of the last batch, written in the background: not into the
  // next benchmark's time, not beside the spinners, and not while the
  // process exits.
  engine.waitForSavedImages();
  meter.report(state, threads);
  reportPhotons(state, engine.particleBuilder->nbParticles, threads);
}

void threadsAndBatches(benchmark::internal::Benchmark* b) {
  b->ArgNames({"threads", "batch"});
  for (int batch : {50000, 1000000})
    for (int threads : {1, 4, 8}) b->Args({threads, batch});
}

BENCHMARK(BM_CpuEndToEndWaterSphere)
->Apply(threadsAndBatches)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::runWithThreadRatios(argc, argv); }
