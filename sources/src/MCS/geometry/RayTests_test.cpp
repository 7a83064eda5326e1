/*
 * Runs table-driven checks of the box and triangle ray tests against distances worked out by hand.
 * The box cases go through Aabb::rayDistance, whose distance and face arguments carry the limit
 * and the skipped face in and the result out. The triangle cases call ray_triangle_distance
 * directly. Directions are normalized before the call, so expected values are true lengths and not
 * multiples of the direction as written in the table.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "MCS/geometry/BaseObject.h"
#include "MCS/geometry/RayTests.h"

using namespace mcs;

struct BoxCase {
  const char* name;
  glm::vec3 origin;
  glm::vec3 direction;
  int skipFace;
  float limit;
  bool hit;
  // Read only when hit is true, as is face, so the missing cases simply hold 0.
  float distance;
  int face;
};

class RayBox : public ::testing::TestWithParam<BoxCase> {};

// Box centred on (1, 0, 0), half sizes (0.5, 1, 2): local bounds [-0.5,0.5]x[-1,1]x[-2,2].
TEST_P(RayBox, SlabTestGivesDistanceAndFace) {
  const BoxCase c = GetParam();
  // In world coordinates this box spans x from 0.5 to 1.5, y from -1 to 1 and z from -2 to 2.
  Aabb box(glm::vec3(1, 0, 0), glm::vec3(1, 2, 4), false);
  // Must be set before the call: rayDistance reads the farthest accepted distance from this
  // variable and overwrites it on a hit.
  float distance = c.limit;
  int face = c.skipFace;
  const bool hit = box.rayDistance(c.origin, glm::normalize(c.direction), distance, face);
  ASSERT_EQ(hit, c.hit) << c.name;
  if (!c.hit) {
    EXPECT_EQ(distance, c.limit) << c.name;  // untouched on a miss
    EXPECT_EQ(face, c.skipFace) << c.name;
    return;
  }
  EXPECT_TRUE(std::abs(distance - c.distance) < 1e-6f) << c.name << " " << distance;
  EXPECT_EQ(face, c.face) << c.name;
}

// In "oblique" the x slab is entered at 1.5 * sqrt(2) and the y slab left at 2 * sqrt(2), so the
// hit is on face 1. In "skipped entry face" the -x plane counts as kNoHit, which makes the +x
// plane the nearer one, at about 1. In "skipped exit face" the far distance becomes kNoHit and
// only the limit of 1 turns that into a miss; with a limit of kNoHit it would be accepted. "at the
// limit" passes because only distances greater than the limit are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, RayBox,
    ::testing::Values(BoxCase{"enters -x", {-1, 0, 0}, {1, 0, 0}, -1, kNoHit, true, 1.5f, 1},
                      BoxCase{"enters +x", {3, 0.5f, 1}, {-1, 0, 0}, -1, kNoHit, true, 1.5f, 2},
                      BoxCase{"enters -y", {1, -3, 0}, {0, 1, 0}, -1, kNoHit, true, 2, 3},
                      BoxCase{"enters +y", {1, 3, 0}, {0, -1, 0}, -1, kNoHit, true, 2, 4},
                      BoxCase{"enters -z", {1, 0, -5}, {0, 0, 1}, -1, kNoHit, true, 3, 5},
                      BoxCase{"enters +z", {1, 0, 5}, {0, 0, -1}, -1, kNoHit, true, 3, 6},
                      BoxCase{"inside exits", {1, 0, 0}, {0, 0, 1}, -1, kNoHit, true, 2, 6},
                      BoxCase{"box behind", {-1, 0, 0}, {-1, 0, 0}, -1, kNoHit, false, 0, 0},
                      BoxCase{"passes beside", {-1, 1.5f, 0}, {1, 0, 0}, -1, kNoHit, false, 0, 0},
                      BoxCase{"grazes a face plane", {-1, 1, 0}, {1, 0, 0}, -1, kNoHit, false, 0, 0},
                      BoxCase{"beyond the limit", {-1, 0, 0}, {1, 0, 0}, -1, 1.0f, false, 0, 0},
                      BoxCase{"at the limit", {-1, 0, 0}, {1, 0, 0}, -1, 1.5f, true, 1.5f, 1},
                      BoxCase{"oblique", {-1, -1, -1}, {1, 1, 0}, -1, kNoHit, true, std::sqrt(2.0f) * 1.5f, 1},
                      // Two faces at the same distance: the first in face order.
                      BoxCase{"through an edge", {-1, -2.5f, 0}, {1, 1, 0}, -1, kNoHit, true, std::sqrt(2.0f) * 1.5f, 1},
                      BoxCase{"skipped entry face", {0.5f + 1e-7f, 0, 0}, {1, 0, 0}, 1, kNoHit, true, 0.99999994f, 2},
                      // Just left through +x: ignoring that face keeps the ray from re-entering it.
                      BoxCase{"skipped exit face", {1.5f - 1e-7f, 0, 0}, {1, 0, 0}, 2, 1.0f, false, 0, 0}));

struct TriangleCase {
  const char* name;
  glm::vec3 origin;
  glm::vec3 direction;
  float expected;  // kNoHit for a miss
};

class RayTriangle : public ::testing::TestWithParam<TriangleCase> {};

// Triangle (0,0,0), (1,0,0), (0,1,0) in the plane z = 0.
TEST_P(RayTriangle, TwoSidedMoellerTrumbore) {
  const TriangleCase c = GetParam();
  const float t = ray_triangle_distance(c.origin, glm::normalize(c.direction), glm::vec3(0, 0, 0),
                                        glm::vec3(1, 0, 0), glm::vec3(0, 1, 0));
  // A miss returns the constant itself, so it is compared exactly; a tolerance is needed only for
  // computed distances.
  if (c.expected == kNoHit)
    EXPECT_EQ(t, kNoHit) << c.name;
  else
    EXPECT_TRUE(std::abs(t - c.expected) < 1e-6f) << c.name << " " << t;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RayTriangle,
    ::testing::Values(TriangleCase{"front face", {0.2f, 0.2f, 1}, {0, 0, -1}, 1},
                      TriangleCase{"back face", {0.2f, 0.2f, -2}, {0, 0, 1}, 2},
                      TriangleCase{"behind the origin", {0.2f, 0.2f, 1}, {0, 0, 1}, -1},
                      TriangleCase{"on an edge", {0.5f, 0, 1}, {0, 0, -1}, 1},
                      TriangleCase{"on the hypotenuse", {0.5f, 0.5f, 1}, {0, 0, -1}, 1},
                      TriangleCase{"at a vertex", {0, 0, 3}, {0, 0, -1}, 3},
                      TriangleCase{"oblique", {0, 0, 1}, {0.2f, 0.2f, -1}, std::sqrt(1.08f)},
                      TriangleCase{"outside beside an edge", {0.6f, 0.6f, 1}, {0, 0, -1}, kNoHit},
                      TriangleCase{"outside below", {0.2f, -0.1f, 1}, {0, 0, -1}, kNoHit},
                      TriangleCase{"parallel to the plane", {0.2f, 0.2f, 1}, {1, 0, 0}, kNoHit},
                      TriangleCase{"grazing in the plane", {-1, 0.2f, 0}, {1, 0, 0}, kNoHit}));

TEST(RayTriangle, NearlyParallelRaysAboveEpsilonStillHit) {
  // det = 2e-6 for a unit triangle: well above the float-epsilon threshold.
  const glm::vec3 d = glm::normalize(glm::vec3(1, 0, -2e-6f));
  // The ray starts 2.4e-6 above the plane and falls 2e-6 per unit, so it lands after 1.2 units at
  // (0.2, 0.2, 0). There u and v are both 0.2 of det, well inside the triangle.
  const float t = ray_triangle_distance(glm::vec3(-1, 0.2f, 2e-6f * 1.2f), d, glm::vec3(0, 0, 0), glm::vec3(1, 0, 0),
                                        glm::vec3(0, 1, 0));
  EXPECT_TRUE(std::abs(t - 1.2f) < 1e-3f) << t;
}
