// Pairing of one pixel's distances into segments and their sharing between a
// component and its sub-components.

#include "ComponentMerge.h"

#include "common/core/RunControl.h"
#include "world/sample/ObjectSample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using raster::Segment;

struct MergeCase {
  const char* name;
  std::vector<float> component;
  std::vector<std::vector<float>> subComponents;
  std::vector<Segment> expected;
  float source = std::numeric_limits<float>::quiet_NaN();  // distance of a source inside the objects
};

// GoogleTest prints a failing case through this operator; without one it would dump the struct's
// bytes.
std::ostream& operator<<(std::ostream& os, const MergeCase& c) { return os << c.name; }

class PixelSegments : public testing::TestWithParam<MergeCase> {};

TEST_P(PixelSegments, SplitsTheComponentsInside) {
  // A copy, because pixelSegments sorts the lists in place and the parameter is const.
  MergeCase c = GetParam();
  std::vector<std::vector<float>*> subs;
  for (auto& list : c.subComponents) subs.push_back(&list);
  // If pixelSegments appended instead of starting afresh, this entry would make the size check
  // fail, even where nothing is expected.
  std::vector<Segment> segments{{9, 9, 9}};  // left over from another pixel
  raster::pixelSegments(c.component, subs, segments, c.source);
  ASSERT_EQ(segments.size(), c.expected.size());
  for (size_t i = 0; i < segments.size(); ++i) {
    EXPECT_EQ(segments[i].start, c.expected[i].start) << i;
    EXPECT_EQ(segments[i].end, c.expected[i].end) << i;
    EXPECT_EQ(segments[i].owner, c.expected[i].owner) << i;
  }
}

// In sourceInsideASub both lists are odd, so with the source at 1 the component covers [1, 8] and
// the sub-component [1, 4], which leaves [4, 8] to the component. Case names become test names, so
// they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, PixelSegments,
    testing::Values(
        MergeCase{"singleCrossingUnsorted", {5, 2}, {}, {{2, 5, 0}}},
        MergeCase{"oddCountDropsTheLargest", {7, 1, 3}, {}, {{1, 3, 0}}},
        MergeCase{"fewerThanTwoGivesNothing", {4}, {{4.5f, 5}}, {}},
        MergeCase{"overlappingMeshesAreOutside", {1, 3, 2, 4}, {}, {{1, 2, 0}, {3, 4, 0}}},
        MergeCase{"subInside", {1, 10}, {{4, 6}}, {{1, 4, 0}, {4, 6, 1}, {6, 10, 0}}},
        MergeCase{"subAtTheStart", {1, 10}, {{1, 3}}, {{1, 3, 1}, {3, 10, 0}}},
        MergeCase{"subOutsideIsLost", {1, 3}, {{5, 8}}, {{1, 3, 0}}},
        MergeCase{"subReachingOutsideIsCut", {1, 3}, {{2, 8}}, {{1, 2, 0}, {2, 3, 1}}},
        MergeCase{"subAcrossTwoSegments", {1, 3, 5, 9}, {{2, 6}}, {{1, 2, 0}, {2, 3, 1}, {5, 6, 1}, {6, 9, 0}}},
        MergeCase{"firstSubKeepsTheOverlap", {0, 10}, {{2, 6}, {4, 8}}, {{0, 2, 0}, {2, 6, 1}, {6, 8, 2}, {8, 10, 0}}},
        MergeCase{"subWithOneDistanceIgnored", {0, 10}, {{4}}, {{0, 10, 0}}},
        MergeCase{"sourceInsideStartsAtTheSource", {7}, {}, {{2, 7, 0}}, 2},
        MergeCase{"sourceInsideOfThreeSurfaces", {9, 5, 3}, {}, {{1, 3, 0}, {5, 9, 0}}, 1},
        MergeCase{"sourceOutsideKeepsPairs", {3, 7}, {}, {{3, 7, 0}}, 1},
        MergeCase{"sourceInsideASub", {8}, {{4}}, {{1, 4, 1}, {4, 8, 0}}, 1},
        MergeCase{"sourceInsideTheComponentOnly", {8}, {{3, 5}}, {{1, 3, 0}, {3, 5, 1}, {5, 8, 0}}, 1}),
    [](const testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

// Three one-pixel screens: a component crossed over [0, 10] with two
// sub-components over [2, 4] and [6, 9], for a table of densities.
struct DensityCase {
  const char* name;
  // Index 0 is the component, 1 and 2 its sub-components, in both arrays.
  double densities[3];
  float paths[3];
};

std::ostream& operator<<(std::ostream& os, const DensityCase& c) { return os << c.name; }

class MergeDensities : public testing::TestWithParam<DensityCase> {};

TEST_P(MergeDensities, DecideWhoGetsThePath) {
  const DensityCase c = GetParam();
  // Sized once, since the screens keep pointers to its elements.
  std::vector<ObjectSample> objects(3);
  std::vector<ProjectionScreen> screens(3, ProjectionScreen(1, 1));
  for (size_t k = 0; k < 3; ++k) {
    objects[k].density = c.densities[k];
    screens[k].object = &objects[k];
  }
  // The sub-components cover 2 + 3 of the component's 10, which leaves it 5.
  screens[0].distances[0] = {10, 0};
  screens[1].distances[0] = {2, 4};
  screens[2].distances[0] = {6, 9};
  raster::mergeComponent(screens, 0, 2, 1);
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(screens[k].pathLengths[0], c.paths[k]) << k;
}

// A sub-component of density 0 still takes its 2 from the component, which stays at 5 rather than
// 7, but records no length. NaN does not equal 0, hence the path of 2 in the last case.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeDensities,
    testing::Values(DensityCase{"allDense", {1000, 2000, 3000}, {5, 2, 3}},
                    DensityCase{"subComponentVoid", {1000, 0, 3000}, {5, 0, 3}},
                    DensityCase{"componentOfDensityZeroStillLendsItsInside", {0, 2000, 3000}, {0, 2, 3}},
                    DensityCase{"nanDensityCountsAsDense", {1000, std::nan(""), 0}, {5, 2, 0}}),
    [](const testing::TestParamInfo<DensityCase>& info) { return std::string(info.param.name); });

// Pixels whose rays cross thousands of surfaces take long to pair: a stop
// asked meanwhile ends the pairing after a bounded amount of work, not at the
// end of the screen; only a window's pixels are paired.
TEST(MergeComponent, StopsSoonAndKeepsToItsWindow) {
  const int side = 64;
  // Each list holds the distances 1 to 4096 once, out of order: odd k gives k, even k gives 4096 -
  // k. Sorted, they pair into 2048 segments of length 1. The screen has no object and so counts as
  // dense, which lets a paired pixel show a positive length.
  const auto crowded = [&] {
    std::vector<ProjectionScreen> screens(1, ProjectionScreen(side, side));
    for (std::vector<float>& list : screens[0].distances)
      for (int k = 0; k < 4096; ++k) list.push_back(float(k % 2 ? k : 4096 - k));
    return screens;
  };
  const auto paired = [&](const ProjectionScreen& s) {
    return std::count_if(s.pathLengths.begin(), s.pathLengths.end(), [](float t) { return t > 0; });
  };
  RunControl control;
  // Set before the merge starts, so just the pixels paired before the flag is read may have a
  // length: at most 32 of 4096.
  control.cancel();
  std::vector<ProjectionScreen> stopped = crowded();
  raster::mergeComponent(stopped, 0, 0, 1, nullptr, {}, CancelFlag{&control});
  EXPECT_LE(paired(stopped[0]), 32);

  std::vector<ProjectionScreen> windowed = crowded();
  raster::mergeComponent(windowed, 0, 0, 2, nullptr, PixelWindow{3, 9, 10, 12});
  // Columns 3 to 8 and rows 10 to 11, as the window's ends are exclusive; column 9 is thus the
  // first that must stay 0.
  EXPECT_EQ(paired(windowed[0]), 6 * 2);
  EXPECT_GT(windowed[0].pathLengths[size_t(3 + 10 * side)], 0.0f);
  EXPECT_EQ(windowed[0].pathLengths[size_t(9 + 10 * side)], 0.0f);
}

}  // namespace
