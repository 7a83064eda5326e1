// What every change is decided on: the difference between two states, by
// what it makes stale.

#include "interface/document/StateDifference.h"

#include "world/OneBodyWorld_test.h"
#include "world/World.h"
#include "world/elements/CompositeMaterial.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QStringList>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using document::StateDifference;

// One row of kCases: the edit is applied to a copy of the sample, and the difference from the
// untouched sample must show exactly the flags of `expected`. The test compares all the flags, so
// one left false here is a demand too: an edit that makes more stale than its row says fails just
// as one that makes less.
struct DifferenceCase {
  const char* name;
  std::function<void(World&)> edit;
  StateDifference expected;
};

// A difference with a single flag up. The flag is named by a pointer to member, so one helper
// serves all the fields and a row can say which one it means without spelling out the others.
StateDifference only(bool StateDifference::*flag) {
  StateDifference d;
  d.*flag = true;
  return d;
}

// What the images are computed from, the preview's among them.
StateDifference imaged() {
  // Both flags are needed because they are worked out apart: `radiographs` from the physics of
  // that part, `previewImage` by setup::previewDiffers. A higher voltage raises both; one
  // projection more raises `radiographs` alone, and such rows use only() instead.
  StateDifference d = only(&StateDifference::radiographs);
  d.previewImage = true;
  return d;
}

// The preview's angle or mode: its image, and no run's.
StateDifference previewed(bool StateDifference::*flag = &StateDifference::preview) {
  // The default flag is the angle's; the render mode's row passes its own. Neither raises
  // `radiographs`, so a stored series outlives both.
  StateDifference d = only(flag);
  d.previewImage = true;
  return d;
}

// The table's edits reach for sampleComponents[0] and its first sub-component without a check: the
// sample must have a body with a hole in it.
World withSample() { return world::test::oneBodyWithAHole(); }

// The parameter is a row of kCases. Rows run under the suite name Edits/Difference, while the
// plain tests named Difference below take no parameter and run once.
class Difference : public ::testing::TestWithParam<DifferenceCase> {};

TEST_P(Difference, SortsWhatDiffersByWhatItMakesStale) {
  const DifferenceCase& c = GetParam();
  const World a = withSample();
  // The copy shares its material objects with `a`. An edit that wrote through the material pointer
  // would change both states and no difference would show, so edits of a material put a new object
  // in its place.
  World b = a;
  c.edit(b);
  // Both directions, since undo goes back over the same edit: the row that adds a component is
  // also checked as the removal of one. The pairs hold pointers so that the Worlds are not copied
  // again.
  for (const auto& [x, y] : {std::pair<const World*, const World*>(&a, &b), std::pair<const World*, const World*>(&b, &a)}) {
    const StateDifference d = document::differenceBetween(*x, *y);
    EXPECT_EQ(d.radiographs, c.expected.radiographs);
    EXPECT_EQ(d.scatter, c.expected.scatter);
    EXPECT_EQ(d.reconstruction, c.expected.reconstruction);
    EXPECT_EQ(d.reconstructionGeometry, c.expected.reconstructionGeometry);
    EXPECT_EQ(d.preview, c.expected.preview);
    EXPECT_EQ(d.previewImage, c.expected.previewImage);
    EXPECT_EQ(d.look, c.expected.look);
    EXPECT_EQ(d.viewLook, c.expected.viewLook);
    EXPECT_EQ(d.steering, c.expected.steering);
    EXPECT_EQ(d.renderMode, c.expected.renderMode);
    EXPECT_EQ(d.folders, c.expected.folders);
    // Spelled out from the expected flags rather than asked of inProjectFile(), so that a flag
    // dropped from that method is noticed here. The view's look and the render mode are left out:
    // the project file holds neither.
    const bool inFile = c.expected.staleResults() || c.expected.preview || c.expected.look || c.expected.steering ||
                        c.expected.folders;
    EXPECT_EQ(d.inProjectFile(), inFile);
    // A change of the view's look or of the render mode leaves the project unmodified and yet is a
    // change: none() must be false for it.
    EXPECT_EQ(d.none(), !inFile && !c.expected.viewLook && !c.expected.renderMode);
  }
}

// Undo keeps the folders where they are: a change of them alone is saved and
// is no state of the history; with anything else, the state is recorded.
TEST(Difference, AChangeOfTheFoldersAloneIsNoStateOfTheHistory) {
  const World a = withSample();
  World b = a;
  b.projectionsDirectory = "/elsewhere/projections";
  EXPECT_TRUE(document::differenceBetween(a, b).inProjectFile());
  EXPECT_FALSE(document::differenceBetween(a, b).inHistory());
  // With the folders still changed, a second difference is added. inHistory() clears the folders
  // in a copy of the flags and asks whether anything remains: here `steering` does.
  b.autoPreview = !b.autoPreview;
  EXPECT_TRUE(document::differenceBetween(a, b).inHistory());
  // Back to the first state, folders included, so that the render mode stands alone: it is not in
  // the project file, but the history records it.
  b = a;
  b.renderMode = World::flat;
  EXPECT_TRUE(document::differenceBetween(a, b).inHistory());
}

// The same formula and density under another catalogue entry's name.
void renameMaterial(World& w) {
  ObjectSample& body = w.sampleComponents[0].objectSample;
  // A new object rather than a new name on the old one: the other state holds the same pointer,
  // and renaming through it would rename both.
  auto named = std::make_shared<CompositeMaterial>(*body.material);
  named->friendlyName = "Heavy water look-alike";
  body.material = named;
}

World withWater() {
  World w = world::test::oneBodyWithAHole();
  ObjectSample& body = w.sampleComponents[0].objectSample;
  // A material object of this sample's own, set up here in full, so that the tests below know its
  // formula, name and density and can copy it.
  body.material = std::make_shared<CompositeMaterial>(false);
  body.material->setFormula("H2O");
  body.material->friendlyName = "Water";
  body.density = 1000;
  return w;
}

TEST(Difference, AMaterialEntryOfTheSameFormulaAndDensityIsANaming) {
  const World a = withWater();
  World b = a;
  renameMaterial(b);
  const StateDifference d = document::differenceBetween(a, b);
  EXPECT_FALSE(d.staleResults());
  EXPECT_TRUE(d.look);
  // The entry's name still differs, and the density now does too, 1100 against 1000: what was a
  // mere naming becomes a change of what the images are computed from.
  b.sampleComponents[0].objectSample.density = 1100;
  EXPECT_TRUE(document::differenceBetween(a, b).radiographs);
}

// A sample of five parts of water, the even ones with a hole, side by side.
World severalParts() {
  World w = withWater();
  // A copy and not a reference: push_back below may move the vector's storage, and a reference
  // into it would dangle.
  const SampleComponent first = w.sampleComponents[0];
  for (int i = 1; i < 5; ++i) {
    SampleComponent c = first;
    c.name = "part " + std::to_string(i);
    // Each added part has its own name and place, so no two parts compare equal and a swap or a
    // removal shows. All five still share the one material object.
    c.objectSample.translation.x = i;
    // Parts 1 and 3 lose their hole; 0, 2 and 4 keep it. The edits below that touch a hole must
    // pick one of those three.
    if (i % 2) c.sampleSubComponents.clear();
    w.sampleComponents.push_back(c);
  }
  return w;
}

// The flags as one list, so that two differences compare in a single check and a failure shows the
// position that differs. A flag added to StateDifference must be added here, or the comparisons
// below pass over it.
std::vector<bool> flagsOf(const StateDifference& d) {
  return {d.radiographs, d.scatter,  d.reconstruction, d.reconstructionGeometry, d.preview, d.renderMode,
          d.previewImage, d.look,   d.viewLook,       d.steering,               d.folders};
}

ObjectSample& bodyOf(World& w, std::size_t component) { return w.sampleComponents[component].objectSample; }
// The component must have a sub-component, as nothing checks it: of severalParts(), that is 0, 2
// and 4.
ObjectSample& holeOf(World& w, std::size_t component) {
  return w.sampleComponents[component].sampleSubComponents[0].objectSample;
}

// An edit without an expected result: what it should give is worked out from the whole states, so
// a row needs no flags. The name is free text, as it is only printed with a failure.
struct PartEdit {
  const char* name;
  std::function<void(World&)> edit;
};

// The edits vary which ends the two lists share. Renaming the hole of part 2 leaves two parts
// shared at the start and two at the end, so part 2 is compared alone. Removing the first part
// shares none at the start and four at the end: one part remains against none. Swapping parts 1
// and 3 shares one at each end and leaves three. With every part removed, nothing is shared.
const PartEdit kPartEdits[] = {
    {"nothing", [](World&) {}},
    {"the first part moved", [](World& w) { bodyOf(w, 0).translation.x += 1; }},
    {"a middle part's hole renamed", [](World& w) { w.sampleComponents[2].sampleSubComponents[0].name = "void"; }},
    {"the last part recoloured", [](World& w) { bodyOf(w, 4).color.g = 0.5f; }},
    {"a part moved by less than single precision places it", [](World& w) { bodyOf(w, 3).translation.x += 1e-12; }},
    {"a part turned by a whole turn", [](World& w) { bodyOf(w, 1).rotation.z += 6.283185307179586; }},
    {"a pose of NaN", [](World& w) { bodyOf(w, 2).translation.y = std::nan(""); }},
    {"a pose of negative zero", [](World& w) { bodyOf(w, 2).translation.z = -0.0; }},
    {"another material object of the same entry",
     [](World& w) { bodyOf(w, 3).material = std::make_shared<CompositeMaterial>(*bodyOf(w, 3).material); }},
    {"a material entry renamed",
     [](World& w) {
       // The five parts share one material object, and the unedited state shares it too: part 1
       // gets a copy of its own before the name changes, or all of them would be renamed at once.
       bodyOf(w, 1).material = std::make_shared<CompositeMaterial>(*bodyOf(w, 1).material);
       bodyOf(w, 1).material->friendlyName = "Ice";
     }},
    {"a hole of another density", [](World& w) { holeOf(w, 4).density = 3; }},
    {"a mesh file more", [](World& w) { bodyOf(w, 2).addMesh("extra.stl", nullptr); }},
    {"another shape code", [](World& w) { w.sampleComponents[1].sampleComponentType = 4; }},
    {"a hole that no longer follows its part", [](World& w) { w.sampleComponents[0].sampleSubComponents[0].bin2parent = false; }},
    {"a part hidden", [](World& w) { bodyOf(w, 3).visible = false; }},
    {"a hole drawn as points", [](World& w) { holeOf(w, 2).displayMode = 2; }},
    {"a part inserted in the middle", [](World& w) { w.sampleComponents.insert(w.sampleComponents.begin() + 2, SampleComponent{}); }},
    {"the first part removed", [](World& w) { w.sampleComponents.erase(w.sampleComponents.begin()); }},
    {"the last part removed", [](World& w) { w.sampleComponents.pop_back(); }},
    {"two parts swapped", [](World& w) { std::swap(w.sampleComponents[1], w.sampleComponents[3]); }},
    {"a hole added to a middle part", [](World& w) { w.sampleComponents[1].sampleSubComponents.push_back({}); }},
    {"every part removed", [](World& w) { w.sampleComponents.clear(); }},
    {"a part hidden and the voltage changed",
     [](World& w) {
       // One difference within the parts and one outside them. Parts 0 to 2 and part 4 stand
       // aside, and the voltage must still be told from what is left of the Worlds.
       bodyOf(w, 3).visible = false;
       w.source.voltage += 1000;
     }},
};

// The names of the parts and their sub-components, in their order.
std::vector<std::string> namesOf(const World& w) {
  // The order in which the names are lent, a part before its sub-components, so a name put back in
  // the wrong place shows as a difference.
  std::vector<std::string> names;
  for (const SampleComponent& part : w.sampleComponents) {
    names.push_back(part.name);
    for (const SampleSubComponent& sub : part.sampleSubComponents) names.push_back(sub.name);
  }
  return names;
}

// Each edit of `a`, both ways: the difference tells what the whole states' forms
// tell, and the Worlds that lent their names to it have them back, each its own.
void expectWhatTheWholeStatesTell(const World& a, const std::vector<PartEdit>& edits) {
  for (const PartEdit& e : edits) {
    SCOPED_TRACE(e.name);
    World b = a;
    e.edit(b);
    for (const auto& [x, y] : {std::pair<const World*, const World*>(&a, &b), std::pair<const World*, const World*>(&b, &a)}) {
      // The yardstick: viewOf() takes its World by value and forms all of it, with no shared ends
      // left out. The names are moved out of that copy, so *x and *y keep theirs.
      const auto whole = flagsOf(document::differenceBetween(document::viewOf(*x), document::viewOf(*y)));
      // Copies to lend from: the call takes its Worlds by reference and empties their names while
      // it compares, which the const originals do not allow.
      World lenderX = *x, lenderY = *y;
      EXPECT_EQ(flagsOf(document::differenceLendingNames(lenderX, lenderY)), whole);
      // The names return when the call's LentNames are destroyed. Comparing each lender with its
      // own original also catches names handed back to the other World.
      EXPECT_EQ(namesOf(lenderX), namesOf(*x));
      EXPECT_EQ(namesOf(lenderY), namesOf(*y));
    }
  }
}

// The difference leaves out the parts the same in both states: what it
// tells is what the whole samples' forms tell, whatever differs where.
TEST(Difference, ThePartsTheSameInBothStatesChangeNothingOfIt) {
  expectWhatTheWholeStatesTell(severalParts(), {std::begin(kPartEdits), std::end(kPartEdits)});
}

// Five foils of three materials, with the five parts.
World severalFilters() {
  World w = severalParts();
  // The values are chosen for the edits below: foils 0 and 3 are equal, so swapping them changes
  // nothing; foils 1 and 4 differ in length alone; foil 2 has length zero, which compares equal to
  // negative zero.
  w.filters = {{"Al", 0.001, 2699}, {"Cu", 0.0002, 8940}, {"Be", 0.0, 1850}, {"Al", 0.001, 2699}, {"Cu", 5e-5, 8940}};
  return w;
}

// The same for the filters: an edit of one foil of thousands compares that foil alone.
TEST(Difference, TheFiltersTheSameInBothStatesChangeNothingOfIt) {
  // Inserting a copy of foil 3 beside it tests the limit on shared ends. Five foils against six
  // share four from the start; from the end the last foil matches, and the count stops at 4 + 1 =
  // 5. Without that limit, foil 3 would match again from the end, and six entries would be taken
  // off a list of five. A length of NaN equals nothing, itself included, so that foil is left in
  // to be compared by its form.
  expectWhatTheWholeStatesTell(
      severalFilters(),
      {
          {"nothing", [](World&) {}},
          {"the first foil thicker", [](World& w) { w.filters.front().length *= 2; }},
          {"a middle foil of another material", [](World& w) { w.filters[2].name = "W"; }},
          {"the last foil denser", [](World& w) { w.filters.back().density += 1; }},
          {"a foil of the same values written again", [](World& w) { w.filters[1] = Filter{"Cu", 0.0002, 8940}; }},
          {"a length of NaN", [](World& w) { w.filters[3].length = std::nan(""); }},
          {"a length of negative zero", [](World& w) { w.filters[2].length = -0.0; }},
          {"a foil inserted in the middle", [](World& w) { w.filters.insert(w.filters.begin() + 2, Filter{}); }},
          {"a foil the same as its neighbours inserted",
           [](World& w) { w.filters.insert(w.filters.begin() + 3, w.filters[3]); }},
          {"the first foil removed", [](World& w) { w.filters.erase(w.filters.begin()); }},
          {"the last foil removed", [](World& w) { w.filters.pop_back(); }},
          {"two foils swapped", [](World& w) { std::swap(w.filters[1], w.filters[2]); }},
          {"the two equal foils swapped", [](World& w) { std::swap(w.filters[0], w.filters[3]); }},
          {"every foil removed", [](World& w) { w.filters.clear(); }},
          {"a foil thicker and a part hidden",
           [](World& w) {
             // The two lists are narrowed independently: foil 1 remains of the filters and part 3
             // of the components, and both differences must be told together.
             w.filters[1].length *= 2;
             bodyOf(w, 3).visible = false;
           }},
          {"a part recoloured, the foils kept", [](World& w) { bodyOf(w, 1).color.r = 0.1f; }},
      });
}

// Two foils are taken for the same only when every value of their form is
// equal: each key the project form writes of a filter is one row below (a
// key added to the form needs its row, and its comparison in the difference).
TEST(Difference, EveryValueOfAFiltersFormTellsItApart) {
  // The form of a default filter is enough, as the keys alone matter here. QJsonObject gives its
  // keys sorted, so the expected list is in alphabetical order.
  QJsonObject form;
  Filter().write(form);
  EXPECT_EQ(form.keys(), (QStringList{"density", "length", "name"}));
  const std::vector<PartEdit> edits = {
      {"density", [](World& w) { w.filters[2].density = 1851; }},
      {"length", [](World& w) { w.filters[2].length = 0.0031; }},
      {"name", [](World& w) { w.filters[2].name = "Be2"; }},
  };
  const World a = severalFilters();
  for (const PartEdit& e : edits) {
    World b = a;
    e.edit(b);
    // A value that sameFilter did not compare would let the edited foil stand aside as shared, and
    // its change would go untold: the radiographs would seem up to date.
    EXPECT_TRUE(document::differenceBetween(a, b).radiographs) << e.name;
  }
  expectWhatTheWholeStatesTell(a, edits);
}

// Two components are taken for the same only when every value their forms
// are made of is equal: each key the project form writes of a component, a
// hole and a body is one row below (a key added to the form needs its row,
// and its comparison in sameComponent).
TEST(Difference, EveryValueOfAComponentsFormTellsItApart) {
  const World a = withWater();
  const auto keysOf = [](const QJsonObject& o) { return o.keys(); };
  QJsonObject component;
  a.sampleComponents[0].write(component);
  EXPECT_EQ(keysOf(component), (QStringList{"name", "objectSample", "sampleComponentType", "sampleSubComponents"}));
  // The display mode and the visibility are not among the keys, as the project file does not hold
  // them. They still have rows below: sameComponent must tell them apart, or a change of the
  // view's look would be lost with the shared parts.
  EXPECT_EQ(keysOf(component["objectSample"].toObject()),
            (QStringList{"color", "density", "filenames", "material", "rotation", "scale", "translation"}));
  EXPECT_EQ(keysOf(component["sampleSubComponents"].toArray()[0].toObject()),
            (QStringList{"bin2parent", "name", "objectSample", "sampleSubComponentType"}));

  // The material's row puts an equal copy in place of the object. sameComponent compares the
  // pointers and says false, which costs no more than a comparison by the form; a false "same"
  // would hide a change.
  const PartEdit edits[] = {
      {"name", [](World& w) { w.sampleComponents[0].name = "ball"; }},
      {"sampleComponentType", [](World& w) { w.sampleComponents[0].sampleComponentType = 3; }},
      {"color", [](World& w) { bodyOf(w, 0).color.b = 0.25f; }},
      {"density", [](World& w) { bodyOf(w, 0).density = 999; }},
      {"filenames", [](World& w) { bodyOf(w, 0).addMesh("other.stl", nullptr); }},
      {"material", [](World& w) { bodyOf(w, 0).material = std::make_shared<CompositeMaterial>(*bodyOf(w, 0).material); }},
      {"rotation", [](World& w) { bodyOf(w, 0).rotation.y = 0.5; }},
      {"scale", [](World& w) { bodyOf(w, 0).scale.x *= 2; }},
      {"translation", [](World& w) { bodyOf(w, 0).translation.z = 0.25; }},
      {"displayMode (the view's)", [](World& w) { bodyOf(w, 0).displayMode = 1; }},
      {"visible (the view's)", [](World& w) { bodyOf(w, 0).visible = false; }},
      {"sampleSubComponents", [](World& w) { w.sampleComponents[0].sampleSubComponents.push_back({}); }},
      {"bin2parent", [](World& w) { w.sampleComponents[0].sampleSubComponents[0].bin2parent = false; }},
      {"the hole's name", [](World& w) { w.sampleComponents[0].sampleSubComponents[0].name = "void"; }},
      {"sampleSubComponentType", [](World& w) { w.sampleComponents[0].sampleSubComponents[0].sampleSubComponentType = 0; }},
      {"the hole's objectSample", [](World& w) { holeOf(w, 0).translation.x = 0.5; }},
  };
  // The untouched copy must compare the same, or the rows below would prove nothing: a function
  // that said false to everything would pass them.
  EXPECT_TRUE(document::sameComponent(a.sampleComponents[0], World(a).sampleComponents[0]));
  for (const PartEdit& e : edits) {
    World b = a;
    e.edit(b);
    EXPECT_FALSE(document::sameComponent(a.sampleComponents[0], b.sampleComponents[0])) << e.name;
  }
}

// Adding a component raises no `look`, although the names and looks of the two states differ: with
// one body against two, differenceBetween leaves both look flags down and the radiographs tell it.
// A row's name becomes part of a test's name, so it must be unique and made of letters, digits and
// underscores.
const DifferenceCase kCases[] = {
    {"Nothing", [](World&) {}, {}},
    {"Colour", [](World& w) { w.sampleComponents[0].objectSample.color.r = 0.7f; }, only(&StateDifference::look)},
    {"Opacity", [](World& w) { w.sampleComponents[0].objectSample.color.a = 0.2f; }, only(&StateDifference::look)},
    // The 3-D view's alone: the project file holds neither.
    {"DisplayMode", [](World& w) { w.sampleComponents[0].objectSample.displayMode = 1; },
     only(&StateDifference::viewLook)},
    {"Visibility", [](World& w) { w.sampleComponents[0].sampleSubComponents[0].objectSample.visible = false; },
     only(&StateDifference::viewLook)},
    {"ComponentName", [](World& w) { w.sampleComponents[0].name = "ball"; }, only(&StateDifference::look)},
    {"SubComponentName", [](World& w) { w.sampleComponents[0].sampleSubComponents[0].name = "void"; },
     only(&StateDifference::look)},
    {"Density", [](World& w) { w.sampleComponents[0].objectSample.density = 2000; },
     imaged()},
    {"SubComponentPose", [](World& w) { w.sampleComponents[0].sampleSubComponents[0].objectSample.translation.x = 1; },
     imaged()},
    {"ComponentAdded", [](World& w) { w.sampleComponents.push_back(SampleComponent{}); },
     imaged()},
    {"Voltage", [](World& w) { w.source.voltage += 1000; }, imaged()},
    {"Filter", [](World& w) { w.filters.push_back(Filter{}); }, imaged()},
    {"Scintillator", [](World& w) { w.detector.thickness *= 2; }, imaged()},
    {"DetectorName", [](World& w) { w.detector.name = "Bench assembly"; }, only(&StateDifference::look)},
    {"CameraName", [](World& w) { w.detector.screen.name = "Bench camera"; }, only(&StateDifference::look)},
    {"LensName", [](World& w) { w.detector.lens.name = "Bench lens"; }, only(&StateDifference::look)},
    {"ScintillatorName", [](World& w) { w.detector.scintillator.name = "Bench LuAG"; },
     only(&StateDifference::look)},
    {"CameraPixel", [](World& w) { w.detector.screen.pixelSize_X *= 2; }, imaged()},
    // A full run's count of images and its first angle: no preview sees them.
    {"Projections", [](World& w) { w.n += 1; }, only(&StateDifference::radiographs)},
    {"References", [](World& w) { w.Nrefs += 1; }, only(&StateDifference::radiographs)},
    {"Darks", [](World& w) { w.Ndarks += 1; }, only(&StateDifference::radiographs)},
    {"StartingAngle", [](World& w) { w.startingAngle += 10; }, only(&StateDifference::radiographs)},
    {"NoiseSwitch", [](World& w) { w.disableNoise = !w.disableNoise; }, imaged()},
    {"ScatterSwitch", [](World& w) { w.scatterSimulationEnabled = !w.scatterSimulationEnabled; },
     only(&StateDifference::scatter)},
    {"Photons", [](World& w) { w.Nparticles *= 2; }, only(&StateDifference::scatter)},
    {"Seed", [](World& w) { w.seed += 1; }, only(&StateDifference::scatter)},
    {"Subsampling", [](World& w) { w.angularSubsampling += 1; }, only(&StateDifference::scatter)},
    {"DrawnPhotons", [](World& w) { w.NdrawnPhotons += 1; }, only(&StateDifference::steering)},
    {"AutoPreview", [](World& w) { w.autoPreview = !w.autoPreview; }, only(&StateDifference::steering)},
    // How a value is entered: the images use the aperture and the current.
    {"ApertureAsFnumber", [](World& w) { w.detector.lens.Fnumber = w.detector.lens.getFnumber(); },
     only(&StateDifference::look)},
    {"TubeHeldAtItsPower", [](World& w) { w.source.holdPower(true); }, only(&StateDifference::look)},
    {"Paganin", [](World& w) { w.doPaganin = !w.doPaganin; }, only(&StateDifference::reconstruction)},
    {"RotationAxis", [](World& w) { w.rotationAxis += 1; }, only(&StateDifference::reconstructionGeometry)},
    {"VoxelSize", [](World& w) { w.voxelSize_x *= 2; }, only(&StateDifference::reconstructionGeometry)},
    {"PreviewAngle", [](World& w) { w.previewAngle += 10; }, previewed()},
    // A full run renders its series whatever image the preview shows; the
    // project file does not hold which one.
    {"RenderMode", [](World& w) { w.renderMode = World::phaseShift; }, previewed(&StateDifference::renderMode)},
    {"AngleAndRenderMode",
     [](World& w) {
       w.previewAngle += 10;
       w.renderMode = World::flat;
     },
     [] {
       // previewed() brings the angle's flag and the image's; with the render mode's that makes
       // three. The lambda is called on the spot, as no helper gives this combination.
       StateDifference d = previewed();
       d.renderMode = true;
       return d;
     }()},
    // Saved with the project; undo keeps them.
    {"ProjectionsFolder", [](World& w) { w.projectionsDirectory = "/elsewhere/projections"; },
     only(&StateDifference::folders)},
    {"ReconstructionsFolder", [](World& w) { w.reconstructionDirectory = "/elsewhere/volumes"; },
     only(&StateDifference::folders)},
};

INSTANTIATE_TEST_SUITE_P(Edits, Difference, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DifferenceCase>& info) { return info.param.name; });

}  // namespace
