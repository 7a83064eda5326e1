// The difference between two states of a scene, as undo and redo tell it to
// the views: each row edits a copy of a small scene and names what the views
// must update.

#include "interface/document/SceneDifference.h"

#include "common/mesh/Mesh.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace document {
// GoogleTest finds PrintTo through the argument's namespace, so both overloads have to stand in
// document; without them a failed comparison would print raw bytes.
void PrintTo(const ReplacedObjects& r, std::ostream* out) {
  *out << "from " << r.first << ": " << r.removed << " removed, " << r.added << " added";
}
// The aspects print as the sum of their bits: 3 stands for kPose and kColour together.
void PrintTo(const PartChange& c, std::ostream* out) {
  *out << "(" << c.place.component << ", " << c.place.subComponent << "): " << c.aspects;
}
}  // namespace document

namespace {

using document::PartChange;
using document::ReplacedObjects;
using document::SceneDifference;

// One mesh shared by the whole scene, so that a row which needs a different mesh has to make one
// itself.
std::shared_ptr<Mesh> mesh() {
  static const auto shared = std::make_shared<Mesh>();
  return shared;
}

SampleComponent part(const std::string& name) {
  SampleComponent c;
  c.name = name;
  // The key carries the part's name, so the meshes of two parts differ although both entries hold
  // the same Mesh.
  c.objectSample.meshes.emplace(name + ".stl", mesh());
  return c;
}

// Three parts, the second with a sub-component of its own: the objects, in
// order, first, second, hole, third.
World scene() {
  World w;
  for (const char* name : {"first", "second", "third"}) w.sampleComponents.push_back(part(name));
  SampleSubComponent hole;
  hole.name = "hole";
  hole.objectSample.meshes.emplace("hole.stl", mesh());
  // The list takes a copy, so the sub-component has to be filled in before this line.
  w.sampleComponents[1].sampleSubComponents.push_back(hole);
  return w;
}

// Both helpers look up by index in the world as it stands: once an edit has erased or moved a
// component, the same index reaches another one.
ObjectSample& second(World& w) { return w.sampleComponents[1].objectSample; }
ObjectSample& hole(World& w) { return w.sampleComponents[1].sampleSubComponents[0].objectSample; }

// One edit and the whole difference expected of it, with places given as they are after the edit.
struct Row {
  const char* name;
  std::function<void(World&)> edit;
  ReplacedObjects replaced;
  bool geometry;
  std::vector<PartChange> parts;
};

// Equal to what sceneDifferenceBetween leaves in replaced when the matching start and end cover
// both lists.
const ReplacedObjects kNone{};

// Indices in replaced count flattened objects, whereas places in parts count components. Swapping
// the first and last parts gives {0, 4, 4}: neither end matches, so all four objects are replaced
// although second and hole did not change. Adding a mesh to hole gives {2, 1, 1}: first and second
// match from the start, third from the end.
const Row kRows[] = {
    {"nothing", [](World&) {}, kNone, false, {}},
    {"a part moved", [](World& w) { second(w).translation.x += 0.001; }, kNone, false, {{{1, -1}, document::kPose}}},
    {"a part turned", [](World& w) { second(w).rotation.y = 30.0; }, kNone, false, {{{1, -1}, document::kPose}}},
    {"a sub-component moved", [](World& w) { hole(w).translation.z = 0.002; }, kNone, false,
     {{{1, 0}, document::kPose}}},
    {"a part recoloured", [](World& w) { second(w).color.a = 1.0f; }, kNone, false, {{{1, -1}, document::kColour}}},
    {"a part hidden", [](World& w) { second(w).visible = false; }, kNone, false, {{{1, -1}, document::kShown}}},
    {"a part drawn as wireframe", [](World& w) { hole(w).displayMode = 1; }, kNone, false,
     {{{1, 0}, document::kShown}}},
    {"a sub-component renamed", [](World& w) { w.sampleComponents[1].sampleSubComponents[0].name = "gap"; }, kNone,
     false, {{{1, 0}, document::kName}}},
    {"a part moved and recoloured",
     [](World& w) {
       // The scale is part of the transform, so it is reported as kPose beside the colour.
       second(w).scale *= 2.0;
       second(w).color.r = 0.1f;
     },
     kNone, false, {{{1, -1}, document::kPose | document::kColour}}},
    {"two parts, in the sample's order",
     [](World& w) {
       // The edits run from the last part to the first on purpose: the expected list still begins
       // with component 0, as the order comes from the sample and not from the edits.
       w.sampleComponents[2].name = "last";
       w.sampleComponents[0].objectSample.visible = false;
     },
     kNone, false, {{{0, -1}, document::kShown}, {{2, -1}, document::kName}}},
    {"a density, which the views do not show", [](World& w) { second(w).density = 2.0; }, kNone, false, {}},
    {"the source moved", [](World& w) { w.source.pos_x = 0.01; }, kNone, true, {}},
    {"the detector further", [](World& w) { w.d1 += 0.1; }, kNone, true, {}},
    {"the stage turned, a part moved",
     [](World& w) {
       // The stage's angle sets only the geometry flag; the moved sub-component is reported on its
       // own in parts.
       w.previewAngle = 90.0f;
       hole(w).translation.x = 0.003;
     },
     kNone, true, {{{1, 0}, document::kPose}}},
    {"a part added", [](World& w) { w.sampleComponents.push_back(part("fourth")); }, {4, 0, 1}, false, {}},
    {"a sub-component added",
     [](World& w) { w.sampleComponents[2].sampleSubComponents.push_back(w.sampleComponents[1].sampleSubComponents[0]); },
     {4, 0, 1}, false, {}},
    {"the last part removed, the first renamed",
     [](World& w) {
       // A name is not part of what makes a part the same, so first still matches: head reaches 3,
       // third is the one object removed, and the rename is reported as kName.
       w.sampleComponents[0].name = "renamed";
       w.sampleComponents.pop_back();
     },
     {3, 1, 0}, false, {{{0, -1}, document::kName}}},
    {"the first part removed, the last moved: at its new place",
     [](World& w) {
       // Nothing matches from the start, but three objects match from the end, giving {0, 1, 0}.
       // The former third component is now component 1, which is the place expected.
       w.sampleComponents.erase(w.sampleComponents.begin());
       w.sampleComponents[1].objectSample.translation.y = 0.004;
     },
     {0, 1, 0}, false, {{{1, -1}, document::kPose}}},
    {"a sub-component removed", [](World& w) { w.sampleComponents[1].sampleSubComponents.clear(); }, {2, 1, 0}, false,
     {}},
    {"the first and last parts swapped", [](World& w) { std::swap(w.sampleComponents[0], w.sampleComponents[2]); },
     {0, 4, 4}, false, {}},
    {"a part given another mesh",
     [](World& w) { second(w).meshes.begin()->second = std::make_shared<Mesh>(); }, {1, 1, 1}, false, {}},
    {"a mesh added to a sub-component", [](World& w) { hole(w).meshes.emplace("more.stl", mesh()); }, {2, 1, 1}, false,
     {}},
};

// The small scene and the same after the row's edit.
struct States {
  // The order of the members matters, as after is copied from before. The copy keeps the identity
  // of every part, which the row "nothing" relies on.
  World before = scene();
  World after = before;
  explicit States(const Row& row) { row.edit(after); }
};

TEST(SceneDifference, NamesWhatTheViewsUpdate) {
  for (const Row& row : kRows) {
    // Each row starts from a fresh scene, so no edit carries over to the next.
    const States states(row);
    const SceneDifference d = document::sceneDifferenceBetween(states.before, states.after);
    // The checks are EXPECT, so one failing row does not hide the others, and the row's name tells
    // which it was.
    EXPECT_EQ(d.replaced, row.replaced) << row.name;
    EXPECT_EQ(d.geometry, row.geometry) << row.name;
    EXPECT_EQ(d.parts, row.parts) << row.name;
  }
}

// Undo and redo compare the same states the other way round: what one
// adds the other removes, and the same parts differ as much.
TEST(SceneDifference, IsTheSameBothWays) {
  for (const Row& row : kRows) {
    const States states(row);
    const SceneDifference there = document::sceneDifferenceBetween(states.before, states.after);
    const SceneDifference back = document::sceneDifferenceBetween(states.after, states.before);
    // The run starts at the same index both ways, with the two counts exchanged: {3, 1, 0} comes
    // back as {3, 0, 1}.
    EXPECT_EQ(back.replaced, (ReplacedObjects{there.replaced.first, there.replaced.added, there.replaced.removed}))
        << row.name;
    EXPECT_EQ(back.geometry, there.geometry) << row.name;
    // Has to stop the test when the sizes differ, because the loop below indexes both lists.
    ASSERT_EQ(back.parts.size(), there.parts.size()) << row.name;
    // Only the aspects are compared, since a place belongs to the state restored: with the first
    // part removed, the moved part is at component 1 one way and at component 2 the other.
    for (std::size_t i = 0; i < back.parts.size(); ++i) EXPECT_EQ(back.parts[i].aspects, there.parts[i].aspects) << row.name;
  }
}

}  // namespace
