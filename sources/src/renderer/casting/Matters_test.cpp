// Kinds of matter of a sample, and the projection summed per kind of matter:
// the same path lengths and crossings as the objects' own projections added
// up, however the components are cast (at once, window by window, on several
// threads), and next to each other, overlapping or partly off the detector.

#include "Matters.h"
#include "MeshProjection.h"
#include "RasterTestSupport_test.h"
#include "world/elements/CompositeMaterial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace raster::test;

struct MatterCase {
  const char* name;
  // Per object in World order: the material (0: none, 1 or 2: two distinct
  // records), the density, and whether it starts a new component.
  struct Object {
    int material;
    double density;
    bool component;
  };
  std::vector<Object> objects;
  std::vector<std::size_t> of;
};

std::ostream& operator<<(std::ostream& os, const MatterCase& c) { return os << c.name; }

class MattersOf : public testing::TestWithParam<MatterCase> {};

TEST_P(MattersOf, ShareAMatterForOneMaterialRecordAndOneDensity) {
  const MatterCase& k = GetParam();
  const std::shared_ptr<CompositeMaterial> records[] = {nullptr, std::make_shared<CompositeMaterial>(true),
                                                        std::make_shared<CompositeMaterial>(true)};
  World world;
  for (const MatterCase::Object& o : k.objects) {
    ObjectSample* object = nullptr;
    if (o.component) {
      world.sampleComponents.emplace_back();
      object = &world.sampleComponents.back().objectSample;
    } else {
      world.sampleComponents.back().sampleSubComponents.emplace_back();
      object = &world.sampleComponents.back().sampleSubComponents.back().objectSample;
    }
    if (records[o.material]) object->setMaterial(records[o.material]);
    object->setDensity(o.density);
  }
  const Matters matters = mattersOf(world);
  EXPECT_EQ(matters.of, k.of);
  ASSERT_EQ(matters.count(), k.of.empty() ? 0 : *std::max_element(k.of.begin(), k.of.end()) + 1);
  // Each matter's sample is its first object in World order.
  std::vector<const ObjectSample*> inOrder;
  for (const SampleComponent& c : world.sampleComponents) {
    inOrder.push_back(&c.objectSample);
    for (const SampleSubComponent& s : c.sampleSubComponents) inOrder.push_back(&s.objectSample);
  }
  for (std::size_t m = 0; m < matters.count(); ++m) {
    const auto first = std::find(k.of.begin(), k.of.end(), m) - k.of.begin();
    EXPECT_EQ(matters.sample[m], inOrder[std::size_t(first)]) << "matter " << m;
  }
}

const double nan = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, MattersOf,
    testing::Values(
        MatterCase{"no objects", {}, {}},
        MatterCase{"parts alike", {{1, 1000, true}, {1, 1000, true}, {1, 1000, true}}, {0, 0, 0}},
        MatterCase{"another density", {{1, 1000, true}, {1, 1000.5, true}, {1, 1000, true}}, {0, 1, 0}},
        MatterCase{"another record of equal density", {{1, 1000, true}, {2, 1000, true}, {1, 1000, true}}, {0, 1, 0}},
        MatterCase{"no material", {{0, 1000, true}, {0, 1000, true}, {1, 1000, true}}, {0, 0, 1}},
        MatterCase{"a density that is not a number", {{1, nan, true}, {1, nan, true}, {1, 1000, true}}, {0, 1, 2}},
        MatterCase{"sub-components in World order",
                   {{1, 1000, true}, {1, 0, false}, {2, 1000, false}, {1, 0, true}, {1, 1000, false}},
                   {0, 1, 2, 1, 0}}),
    [](const testing::TestParamInfo<MatterCase>& info) {
      std::string name = info.param.name;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// Five components over a small detector: a body with a void and a dense
// insert, two parts of the body's density overlapping it, one part of the
// insert's density partly off the detector, and a box of a density of its
// own, partly off the detector too.
World partsOfThreeMatters() {
  World world = makeWorld(71, 59, 1e-4, 0.05, 0.05);
  SampleComponent body = makeComponent(makeSphere(glm::vec3(0.0f), 1.2f, 16, 32), 1000.0);
  body.sampleSubComponents.push_back(makeSubComponent(makeCube(0.4f), 0.0));
  body.sampleSubComponents.push_back(makeSubComponent(makeSphere(glm::vec3(0.5f, 0.3f, 0), 0.3f, 10, 20), 3000.0));
  world.sampleComponents.push_back(body);
  world.sampleComponents.push_back(makeComponent(makeBox(glm::vec3(-0.8f, 0.6f, -0.5f), glm::vec3(1.4f, 1.6f, 0.5f))));
  world.sampleComponents.push_back(makeComponent(makeSphere(glm::vec3(-0.9f, -0.7f, 0.2f), 0.6f, 12, 24)));
  world.sampleComponents.push_back(
      makeComponent(makeBox(glm::vec3(1.5f, -2.0f, -0.4f), glm::vec3(4.0f, -1.0f, 0.4f)), 3000.0));
  world.sampleComponents.push_back(makeComponent(makeBox(glm::vec3(-2.5f, 1.2f, -0.2f), glm::vec3(-1.6f, 2.4f, 0.2f)), 500.0));
  return world;
}

TEST(ProjectMatters, AddsUpTheObjectsProjectionsPerMatter) {
  const World world = partsOfThreeMatters();
  const Matrices m = firstMatrices(world);
  std::vector<ProjectionScreen> objects = makeScreens(world);
  projectMeshesCpu(world, m.scene, m.projection, m.inverse, objects, 1);
  const Matters matters = mattersOf(world);
  ASSERT_EQ(matters.of, (std::vector<std::size_t>{0, 1, 2, 0, 0, 2, 3}));
  const std::size_t pixels = std::size_t(world.width) * std::size_t(world.height);
  std::vector<std::vector<float>> lengths(matters.count(), std::vector<float>(pixels, 0.0f));
  std::vector<std::vector<uint32_t>> counts(matters.count(), std::vector<uint32_t>(pixels, 0));
  uint64_t crossings = 0;
  for (std::size_t o = 0; o < objects.size(); ++o)
    for (std::size_t p = 0; p < pixels; ++p) {
      lengths[matters.of[o]][p] += objects[o].pathLengths[p];
      counts[matters.of[o]][p] += uint32_t(objects[o].distances[p].size());
      crossings += objects[o].distances[p].size();
    }
  ASSERT_GT(crossings, 0u);
  // Window by window: a limit far below the crossings of one component.
  for (const int64_t hitLimit : {int64_t(0), int64_t(crossings / 40)})
    for (const int threads : {1, 4}) {
      std::vector<ProjectionScreen> screens = ProjectionScreen::many(matters.count(), world.width, world.height, false);
      for (int projection = 0; projection < 2; ++projection) {  // the screens cleared and used again
        for (ProjectionScreen& s : screens) s.clear();
        projectMattersCpu(world, m.scene, m.projection, m.inverse, matters, screens, threads, {}, hitLimit);
        for (std::size_t k = 0; k < matters.count(); ++k) {
          SCOPED_TRACE(testing::Message() << "matter " << k << ", limit " << hitLimit << ", " << threads
                                          << " threads, projection " << projection);
          EXPECT_EQ(screens[k].object, matters.sample[k]);
          EXPECT_EQ(screens[k].pathLengths, lengths[k]);
          EXPECT_EQ(screens[k].crossingCounts, counts[k]);
          EXPECT_FALSE(screens[k].hasLists());
        }
      }
    }
}

TEST(ProjectMatters, RefusesScreensThatDoNotFit) {
  const World world = partsOfThreeMatters();
  const Matrices m = firstMatrices(world);
  const Matters matters = mattersOf(world);
  const std::size_t n = matters.count();
  std::vector<std::vector<ProjectionScreen>> wrong;
  wrong.push_back(ProjectionScreen::many(n - 1, world.width, world.height, false));          // one missing
  wrong.push_back(ProjectionScreen::many(n, world.width + 1, world.height, false));          // too wide
  wrong.push_back(ProjectionScreen::many(n, world.width, world.height, true));               // lists, no counts
  for (std::vector<ProjectionScreen>& screens : wrong)
    EXPECT_THROW(projectMattersCpu(world, m.scene, m.projection, m.inverse, matters, screens, 1), std::invalid_argument);
  Matters ofAnother = matters;
  ofAnother.of.pop_back();
  std::vector<ProjectionScreen> fit = ProjectionScreen::many(n, world.width, world.height, false);
  EXPECT_THROW(projectMattersCpu(world, m.scene, m.projection, m.inverse, ofAnother, fit, 1), std::invalid_argument);
}

}  // namespace
