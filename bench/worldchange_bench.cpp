// What a change of the open project costs now that the document decides it
// by difference: the World is copied, the edit tried on the copy, and the
// set-up before and after compared by what each result is computed from.
// The scene holds N components of one mesh and one sub-component each, as a
// large scene opened from the command line; the meshes (20000 triangles each,
// shared by the components) are shared by every copy, not copied.
//
// BM_WorldCopy/N: one copy of the World (an undo state, the copy a change is
// tried on). Counter copy_ms.
//
// BM_ChangeDecided/N/kind: the decision alone (document::propose: copy, edit,
// difference, the automatic geometry following a change of the radiographs).
// kind 0: a voltage, 1: a component's colour (a look), 2: the value the World
// has already. Counter decide_ms.
//
// BM_DocumentChange/N: a voltage edit through the document's road with no
// result stored: the decision, the edit made in place, the mark, the undo
// debounce and the views told (figures computed by no-ops). Counter change_ms.
// A slider dragged over such a scene makes one such change per step: the
// target is below 50 ms for 1000 components.
//
// BM_SetUpErrors/N: World::getErrors, which the projection panel asks at
// every change of the set-up, on the window's thread, over N components of
// a sphere of 20,480 triangles read from its file, each placed elsewhere.
// (The bodies have no material: each is named for it, as in a scene being
// built.) Counter errors_ms.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "SphereStl.h"
#include "common/mesh/Mesh.h"
#include "common/testsupport/TempDir.h"
#include "interface/document/ChangeGate.h"
#include "interface/document/ProjectDocument.h"
#include "world/World.h"
#include "world/elements/PeriodicTable.h"

namespace {

std::shared_ptr<Mesh> sharedMesh() {
  static const std::shared_ptr<Mesh> mesh = [] {
    auto m = std::make_shared<Mesh>();
    for (int i = 0; i < 10000; ++i) m->points.emplace_back(float(i), float(i % 7), float(i % 13), 1.0f);
    for (std::uint32_t i = 0; i + 2 < 10000; ++i) {
      m->triangles.push_back(MeshTriangle{i, i + 1, i + 2});
      m->triangles.push_back(MeshTriangle{i + 2, i + 1, i});
    }
    m->loaded = true;
    return m;
  }();
  return mesh;
}

void fillScene(World& world, int components) {
  world.sampleComponents.clear();
  for (int i = 0; i < components; ++i) {
    SampleComponent c;
    c.name = "Component_" + std::to_string(i);
    c.objectSample.meshes.emplace("part_" + std::to_string(i) + ".stl", sharedMesh());
    c.objectSample.density = 1000;
    SampleSubComponent hole;
    hole.name = c.name + "#0";
    hole.objectSample.meshes.emplace("hole_" + std::to_string(i) + ".stl", sharedMesh());
    c.sampleSubComponents.push_back(hole);
    world.sampleComponents.push_back(c);
  }
}

double milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

void BM_WorldCopy(benchmark::State& state) {
  World world;
  fillScene(world, static_cast<int>(state.range(0)));
  double longest = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    World copy = world;
    benchmark::DoNotOptimize(copy.sampleComponents.data());
    longest = std::max(longest, milliseconds(std::chrono::steady_clock::now() - start));
  }
  state.counters["copy_ms"] = longest;
}
BENCHMARK(BM_WorldCopy)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ChangeDecided(benchmark::State& state) {
  World world;
  fillScene(world, static_cast<int>(state.range(0)));
  const int kind = static_cast<int>(state.range(1));
  const double voltage = world.source.voltage;
  double longest = 0;
  int step = 0;
  for (auto _ : state) {
    ++step;
    WorldAccessor::Edit edit;
    if (kind == 0) edit = [step](World& w) { w.source.voltage = 50000 + step; };
    if (kind == 1) edit = [step](World& w) { w.sampleComponents[0].objectSample.color.a = float(step % 100) / 100; };
    if (kind == 2) edit = [voltage](World& w) { w.source.voltage = voltage; };
    const auto start = std::chrono::steady_clock::now();
    const document::Proposal p = document::propose(world, edit);
    benchmark::DoNotOptimize(p.difference.radiographs);
    longest = std::max(longest, milliseconds(std::chrono::steady_clock::now() - start));
  }
  state.counters["decide_ms"] = longest;
}
BENCHMARK(BM_ChangeDecided)
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({1000, 2})
    ->Unit(benchmark::kMillisecond);

void BM_DocumentChange(benchmark::State& state) {
  ProjectDocument doc;
  ProjectDocument::FigureComputations none;
  none.spectrum = [](const World&, const RunControl&) { return Spectrum(); };
  none.noise = [](const World&, const Spectrum&) -> NoisePtr { return nullptr; };
  doc.setFigureComputations(none);
  World& world = doc.world();
  world.projectLoaded = true;
  fillScene(world, static_cast<int>(state.range(0)));
  double longest = 0;
  int step = 0;
  for (auto _ : state) {
    ++step;
    const auto start = std::chrono::steady_clock::now();
    doc.change([step](World& w) { w.source.voltage = 50000 + step; });
    longest = std::max(longest, milliseconds(std::chrono::steady_clock::now() - start));
  }
  state.counters["change_ms"] = longest;
}
BENCHMARK(BM_DocumentChange)->Arg(1000)->Unit(benchmark::kMillisecond);

std::shared_ptr<Mesh> sphereReadFromItsFile() {
  static const std::shared_ptr<Mesh> mesh = [] {
    kvr::test::TempDir folder;
    const std::string path = folder.file("sphere.stl");
    writeSphereStl(path, 0.5f, 65, 160);  // 160 x (2 x 65 - 2) = 20,480 triangles
    auto m = std::make_shared<Mesh>();
    if (!m->read(path).empty()) throw std::runtime_error("cannot read " + path);
    return m;
  }();
  return mesh;
}

void BM_SetUpErrors(benchmark::State& state) {
  PeriodicTable& table = PeriodicTable::getInstance(false);
  if (!table.isLoaded()) table.load(PELORIX_RESOURCES_DIR);
  World world;
  world.projectLoaded = true;
  const int components = static_cast<int>(state.range(0));
  for (int i = 0; i < components; ++i) {
    SampleComponent c;
    c.name = "Sphere_" + std::to_string(i);
    c.objectSample.meshes.emplace("sphere.stl", sphereReadFromItsFile());
    c.objectSample.density = 1000;
    c.objectSample.translation = glm::dvec3(i % 10, (i / 10) % 10, i / 100);
    c.objectSample.rotation = glm::dvec3(i, 2 * i, 3 * i);
    world.sampleComponents.push_back(c);
  }
  double longest = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const auto errors = world.getErrors();
    benchmark::DoNotOptimize(errors.size());
    longest = std::max(longest, milliseconds(std::chrono::steady_clock::now() - start));
  }
  state.counters["errors_ms"] = longest;
}
BENCHMARK(BM_SetUpErrors)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
