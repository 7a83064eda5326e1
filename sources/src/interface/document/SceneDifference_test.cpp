// The difference between two states of a scene, as undo and redo tell it to
// the views: each row edits a copy of a small scene and names what the views
// must update.

#include "interface/document/SceneDifference.h"

#include "common/mesh/Mesh.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using document::PartChange;
using document::SceneDifference;

std::shared_ptr<Mesh> mesh() {
  static const auto shared = std::make_shared<Mesh>();
  return shared;
}

SampleComponent part(const std::string& name) {
  SampleComponent c;
  c.name = name;
  c.objectSample.meshes.emplace(name + ".stl", mesh());
  return c;
}

// Three parts, the second with a sub-component of its own.
World scene() {
  World w;
  for (const char* name : {"first", "second", "third"}) w.sampleComponents.push_back(part(name));
  SampleSubComponent hole;
  hole.name = "hole";
  hole.objectSample.meshes.emplace("hole.stl", mesh());
  w.sampleComponents[1].sampleSubComponents.push_back(hole);
  return w;
}

ObjectSample& second(World& w) { return w.sampleComponents[1].objectSample; }
ObjectSample& hole(World& w) { return w.sampleComponents[1].sampleSubComponents[0].objectSample; }

struct Row {
  const char* name;
  std::function<void(World&)> edit;
  bool structure;
  bool geometry;
  std::vector<PartChange> parts;
};

const Row kRows[] = {
    {"nothing", [](World&) {}, false, false, {}},
    {"a part moved", [](World& w) { second(w).translation.x += 0.001; }, false, false, {{{1, -1}, document::kPose}}},
    {"a part turned", [](World& w) { second(w).rotation.y = 30.0; }, false, false, {{{1, -1}, document::kPose}}},
    {"a sub-component moved", [](World& w) { hole(w).translation.z = 0.002; }, false, false,
     {{{1, 0}, document::kPose}}},
    {"a part recoloured", [](World& w) { second(w).color.a = 1.0f; }, false, false, {{{1, -1}, document::kColour}}},
    {"a part hidden", [](World& w) { second(w).visible = false; }, false, false, {{{1, -1}, document::kShown}}},
    {"a part drawn as wireframe", [](World& w) { hole(w).displayMode = 1; }, false, false,
     {{{1, 0}, document::kShown}}},
    {"a sub-component renamed", [](World& w) { w.sampleComponents[1].sampleSubComponents[0].name = "gap"; }, false,
     false, {{{1, 0}, document::kName}}},
    {"a part moved and recoloured",
     [](World& w) {
       second(w).scale *= 2.0;
       second(w).color.r = 0.1f;
     },
     false, false, {{{1, -1}, document::kPose | document::kColour}}},
    {"two parts, in the sample's order",
     [](World& w) {
       w.sampleComponents[2].name = "last";
       w.sampleComponents[0].objectSample.visible = false;
     },
     false, false, {{{0, -1}, document::kShown}, {{2, -1}, document::kName}}},
    {"a density, which the views do not show", [](World& w) { second(w).density = 2.0; }, false, false, {}},
    {"the source moved", [](World& w) { w.source.pos_x = 0.01; }, false, true, {}},
    {"the detector further", [](World& w) { w.d1 += 0.1; }, false, true, {}},
    {"the stage turned, a part moved",
     [](World& w) {
       w.previewAngle = 90.0f;
       hole(w).translation.x = 0.003;
     },
     false, true, {{{1, 0}, document::kPose}}},
    {"a part added", [](World& w) { w.sampleComponents.push_back(part("fourth")); }, true, false, {}},
    {"a part removed, another renamed",
     [](World& w) {
       w.sampleComponents[0].name = "renamed";
       w.sampleComponents.pop_back();
     },
     true, false, {}},
    {"a sub-component removed", [](World& w) { w.sampleComponents[1].sampleSubComponents.clear(); }, true, false, {}},
    {"two parts swapped", [](World& w) { std::swap(w.sampleComponents[0], w.sampleComponents[2]); }, true, false, {}},
    {"a part given another mesh",
     [](World& w) { second(w).meshes.begin()->second = std::make_shared<Mesh>(); }, true, false, {}},
    {"a mesh added to a sub-component", [](World& w) { hole(w).meshes.emplace("more.stl", mesh()); }, true, false,
     {}},
};

// The small scene and the same after the row's edit.
struct States {
  World before = scene();
  World after = before;
  explicit States(const Row& row) { row.edit(after); }
};

TEST(SceneDifference, NamesWhatTheViewsUpdate) {
  for (const Row& row : kRows) {
    const States states(row);
    const SceneDifference d = document::sceneDifferenceBetween(states.before, states.after);
    EXPECT_EQ(d.structure, row.structure) << row.name;
    EXPECT_EQ(d.geometry, row.geometry) << row.name;
    EXPECT_EQ(d.parts, row.parts) << row.name;
  }
}

// Undo and redo compare the same states the other way round: the same parts.
TEST(SceneDifference, IsTheSameBothWays) {
  for (const Row& row : kRows) {
    const States states(row);
    const SceneDifference there = document::sceneDifferenceBetween(states.before, states.after);
    const SceneDifference back = document::sceneDifferenceBetween(states.after, states.before);
    EXPECT_EQ(back.structure, there.structure) << row.name;
    EXPECT_EQ(back.geometry, there.geometry) << row.name;
    EXPECT_EQ(back.parts, there.parts) << row.name;
  }
}

}  // namespace
