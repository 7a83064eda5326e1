// Photon transport speed of the Monte Carlo CPU path: a cone beam through a
// water cylinder (20 cm across) with a cortical-bone insert, onto a flat panel.
// Reports photons per second per thread for one thread and for all threads;
// the per-thread figure stays flat when the OpenMP loop scales.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <memory>
#include <vector>

#include "CompositeMaterial.h"
#include "MCS/geometry/Meshed.h"
#include "MCS/global/ParticleBuilder.h"
#include "MCS/materials/MaterialBuilder.h"
#include "MCS/navigator/PhotonNavigator.h"
#include "MCS/processes/CrossSectionsBuilder.h"
#include "MCS/sources/ConeBeamSource.h"
#include "PeriodicTable.h"

using namespace mcs;

namespace {

// Closed cylinder around the y axis (the rotation axis of a CT scan).
std::vector<glm::vec3> cylinderTriangles(float radius, float halfHeight, int segments) {
  std::vector<glm::vec3> v;
  for (int i = 0; i < segments; ++i) {
    const float a0 = 6.2831853f * i / segments, a1 = 6.2831853f * (i + 1) / segments;
    const glm::vec3 p0(radius * std::cos(a0), 0, radius * std::sin(a0));
    const glm::vec3 p1(radius * std::cos(a1), 0, radius * std::sin(a1));
    const glm::vec3 lo(0, -halfHeight, 0), hi(0, halfHeight, 0);
    for (const glm::vec3& t : {p0 + lo, p1 + lo, p1 + hi, p0 + lo, p1 + hi, p0 + hi, lo, p1 + lo, p0 + lo, hi,
                               p0 + hi, p1 + hi})
      v.push_back(t);
  }
  return v;
}

std::shared_ptr<CompositeMaterial> compositeOf(const std::vector<std::pair<const char*, double>>& fractions,
                                               const char* name) {
  auto material = std::make_shared<CompositeMaterial>(false);
  material->name = name;
  for (const auto& [symbol, w] : fractions) material->addElement(std::make_shared<Element>(symbol), w);
  return material;
}

struct PhantomScene {
  PhantomScene() {
    PeriodicTable& table = PeriodicTable::getInstance(false);
    if (!table.isLoaded()) table.load(PELORIX_RESOURCES_DIR);
    const uint32_t water = materials.addMaterial(compositeOf({{"H", 0.111894}, {"O", 0.888106}}, "Water"), 1000.0f);
    // Cortical bone (ICRU 46 mass fractions).
    const uint32_t bone = materials.addMaterial(
        compositeOf({{"H", 0.034}, {"C", 0.155}, {"N", 0.042}, {"O", 0.435}, {"Na", 0.001}, {"Mg", 0.002},
                     {"P", 0.103}, {"S", 0.003}, {"Ca", 0.225}},
                    "CorticalBone"),
        1920.0f);
    add(std::make_shared<Aabb>(glm::vec3(0), glm::vec3(0.6f, 0.6f, 1.2f), false), -1, -1);
    auto cylinder = std::make_shared<Meshed>(false);
    cylinder->set_triangles(cylinderTriangles(0.1f, 0.1f, 64));
    cylinder->setTransform(glm::mat3(1.0f));
    const int phantom = add(cylinder, 0, static_cast<int>(water));
    auto insert = std::make_shared<Meshed>(false);
    insert->set_triangles(cylinderTriangles(0.02f, 0.08f, 32));
    insert->setTransform(glm::mat3(1.0f));
    insert->centre = glm::vec3(0.04f, 0, 0);
    add(insert, phantom, static_cast<int>(bone));
    auto detector = std::make_shared<Aabb>(glm::vec3(0, 0, 0.5f), glm::vec3(0.5f, 0.5f, 1e-12f), false);
    detector->isDetector = true;
    add(detector, 0, -1);

    materials.buildMaterialsTable();
    params.processFlags = flags;
    params.nbBins = 1000;
    params.minEnergy = 0.01f;
    params.maxEnergy = 1.0f;
    tables.build(materials.cpuTable, params, PELORIX_RESOURCES_DIR);

    source.set_position(0, 0, -0.5f);
    source.set_orientation(0, -1.5707963f, 0);
    source.set_aperture(0.25);
    source.set_energySpectrum({30000, 40000, 50000, 60000, 70000, 80000}, {0.5f, 1.0f, 1.0f, 0.8f, 0.5f, 0.2f});
  }

  int add(std::shared_ptr<BaseObject> object, int parent, int material) {
    const int index = static_cast<int>(objects.size());
    object->setParent(parent);
    if (parent >= 0) objects[parent]->addChild(index);
    objects.push_back(object);
    pointers.push_back(object.get());
    materialOfObject.push_back(material);
    return index;
  }

  std::vector<std::shared_ptr<BaseObject>> objects;
  std::vector<BaseObject*> pointers;
  std::vector<int> materialOfObject;
  MaterialBuilder materials;
  CrossSectionsBuilder tables;
  GlobalSimulationParameters params;
  uint8_t flags[3] = {1, 1, 1};
  ConeBeamSource source;
};

void BM_CpuNavigatorWaterCylinderWithBone(benchmark::State& state) {
  static PhantomScene scene;
  const int threads = static_cast<int>(state.range(0));
  omp_set_num_threads(threads);
  const uint32_t n = 20000;
  auto store = std::make_shared<ParticleBuilder>(n, 42, false);
  for (auto _ : state) {
    scene.source.cpu_generate_primaries(store);
    cpu_photon_navigator(*store, scene.pointers.data(), scene.materialOfObject.data(), scene.materials.cpuTable,
                         scene.tables.hostTable, scene.params, threads, NavigatorDrawing());
  }
  const double photons = static_cast<double>(state.iterations()) * n;
  state.SetItemsProcessed(static_cast<int64_t>(photons));
  state.counters["photons/s/thread"] = benchmark::Counter(photons / threads, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_CpuNavigatorWaterCylinderWithBone)
    ->Apply([](benchmark::internal::Benchmark* b) {
      b->Arg(1);
      if (omp_get_max_threads() > 1) b->Arg(omp_get_max_threads());
    })
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
