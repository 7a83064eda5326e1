#include <gtest/gtest.h>

#include "MCS/geometry/TriangleBoxOverlap.h"

using namespace mcs;

struct OverlapCase {
  const char* name;
  glm::vec3 a, b, c;
  bool overlaps;
};

class TriangleBox : public ::testing::TestWithParam<OverlapCase> {};

// Unit box [0, 1]^3.
TEST_P(TriangleBox, ListsEveryTouchingTriangle) {
  const OverlapCase t = GetParam();
  EXPECT_EQ(triangle_box_overlap(glm::vec3(0), glm::vec3(1), t.a, t.b, t.c), t.overlaps) << t.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TriangleBox,
    ::testing::Values(
        OverlapCase{"inside", {0.2f, 0.2f, 0.5f}, {0.8f, 0.2f, 0.5f}, {0.5f, 0.8f, 0.5f}, true},
        OverlapCase{"far away", {5, 5, 5}, {6, 5, 5}, {5, 6, 5}, false},
        OverlapCase{"slices through, no vertex inside", {-5, -5, 0.5f}, {10, -5, 0.5f}, {-5, 10, 0.5f}, true},
        OverlapCase{"touches a face", {1, 0.2f, 0.2f}, {2, 0.2f, 0.2f}, {1, 0.8f, 0.8f}, true},
        OverlapCase{"touches a corner", {1, 1, 1}, {2, 1, 1}, {1, 2, 1}, true},
        // Bounding boxes overlap, but the plane x + y + z = 3.3 passes beyond the corner (1, 1, 1).
        OverlapCase{"beyond the corner plane", {1.1f, 1.1f, 1.1f}, {3.3f, 0, 0}, {0, 3.3f, 0}, false},
        // Its plane cuts the box near (1, 1, 0.25) and the box axes overlap: only
        // the axis z x (B - A), i.e. x + y >= 2.2 against the box's x + y <= 2, separates.
        OverlapCase{"separated by an edge axis", {2.2f, 0, 0.5f}, {0, 2.2f, 0.5f}, {3, 3, 5}, false},
        OverlapCase{"beyond on all axes", {-1, -1, -1}, {-0.5f, -1, -1}, {-1, -0.5f, -1}, false}));
