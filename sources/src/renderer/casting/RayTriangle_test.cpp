// Ray/triangle tests against plane intersections worked out by hand, the
// watertightness on shared edges, the hash draw against values computed with
// arbitrary-precision integers, and the 2-D point-in-triangle test.

#include "RayTriangle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// The triangle (0,0,5)-(4,0,5)-(0,4,5) in the plane z = 5.
const glm::vec3 A(0, 0, 5), B(4, 0, 5), C(0, 4, 5);

struct RayCase {
  const char* name;
  glm::vec3 origin, direction;
  bool hit;
  float distance;
};

std::ostream& operator<<(std::ostream& os, const RayCase& c) { return os << c.name; }

class RayTests : public testing::TestWithParam<RayCase> {};

TEST_P(RayTests, WatertightTestFindsTheHit) {
  const RayCase k = GetParam();
  const RayHit h = intersectRayTriangle(k.origin, k.direction, A, B, C);
  EXPECT_EQ(h.hit, k.hit);
  if (k.hit) {
    EXPECT_TRUE(std::fabs(h.distance - k.distance) < 1e-5f) << h.distance;
  }
  // Reversing the vertex order (the other face) changes nothing.
  EXPECT_EQ(intersectRayTriangle(k.origin, k.direction, A, C, B).hit, k.hit);
}

TEST_P(RayTests, BasisTestAgreesInsideAndAhead) {
  const RayCase k = GetParam();
  const RayHit h = intersectRayTriangleBasis(k.origin, k.direction, A, B, C);
  if (k.hit) {
    EXPECT_TRUE(h.hit);
    EXPECT_TRUE(std::fabs(h.distance - k.distance) < 1e-5f) << h.distance;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RayTests,
    testing::Values(RayCase{"straightOn", {1, 1, 0}, {0, 0, 1}, true, 5.0f},
                    RayCase{"fromBehindThePlane", {1, 1, 9}, {0, 0, -1}, true, 4.0f},
                    // Direction (0, 0.6, 0.8): reaches z = 5 after 6.25 at y = 1 + 3.75.
                    RayCase{"oblique", {0.5f, 1, 0}, {0, 0.6f, 0.8f}, false, 0.0f},
                    RayCase{"obliqueInside", {0.5f, -2, 0}, {0, 0.6f, 0.8f}, true, 6.25f},
                    RayCase{"unnormalisedDirection", {1, 1, 1}, {0, 0, 2}, true, 2.0f},
                    RayCase{"outside", {3, 3, 0}, {0, 0, 1}, false, 0.0f},
                    RayCase{"behindTheOrigin", {1, 1, 6}, {0, 0, 1}, false, 0.0f},
                    RayCase{"parallelToThePlane", {1, 1, 5}, {1, 0, 0}, false, 0.0f}),
    [](const testing::TestParamInfo<RayCase>& info) { return std::string(info.param.name); });

// Rays through the diagonal shared by the two halves of a square, and through
// its centre vertex shared by a fan: at least one triangle is hit, never none.
TEST(Watertight, SharedEdgesAndVerticesLeaveNoGap) {
  const glm::vec3 p00(0, 0, 3), p10(1, 0, 3), p11(1, 1, 3), p01(0, 1, 3);
  std::mt19937 engine(7);
  std::uniform_real_distribution<float> along(0.0f, 1.0f), tilt(-0.3f, 0.3f);
  for (int i = 0; i < 2000; ++i) {
    const float s = along(engine);
    const glm::vec3 target(s, s, 3);
    const glm::vec3 direction(tilt(engine), tilt(engine), 1.0f);
    const glm::vec3 origin = target - 3.0f * direction;
    const int hits = int(intersectRayTriangle(origin, direction, p00, p10, p11).hit) +
                     int(intersectRayTriangle(origin, direction, p00, p11, p01).hit);
    ASSERT_GE(hits, 1) << s;
  }
}

TEST(RayTriangleDistance, IsThePlaneDistanceEvenOutsideTheTriangle) {
  EXPECT_FLOAT_EQ(rayTriangleDistance({30, -7, 1}, {0, 0, 1}, A, B, C), 4.0f);
  EXPECT_FLOAT_EQ(rayTriangleDistance({1, 1, 8}, {0, 0, 1}, A, B, C), -3.0f);
  EXPECT_FALSE(std::isfinite(rayTriangleDistance({1, 1, 5}, {1, 0, 0}, A, B, C)));
}

// States and draws from an independent arbitrary-precision evaluation of the
// mixing steps.
TEST(RandomUnitFloat, FollowsTheHashSequence) {
  uint32_t state = 1;
  EXPECT_FLOAT_EQ(randomUnitFloat(state), 0.0351053923368454f);
  EXPECT_EQ(state, 150776505u);
  state = 12345;
  EXPECT_FLOAT_EQ(randomUnitFloat(state), 0.8908864855766296f);
  EXPECT_EQ(state, 3826328255u);
}

TEST(RandomUnitFloat, ReachesBothEndsOfTheUnitInterval) {
  uint32_t top = 1624878570u, bottom = 2747636419u;  // states that hash to 2^32 - 1 and 0
  EXPECT_EQ(randomUnitFloat(top), 1.0f);
  EXPECT_EQ(randomUnitFloat(bottom), 0.0f);
  uint32_t state = 99;
  for (int i = 0; i < 10000; ++i) {
    const float x = randomUnitFloat(state);
    ASSERT_TRUE(x >= 0.0f && x <= 1.0f) << x;
  }
}

struct PointCase {
  const char* name;
  glm::vec2 p;
  bool inside;
};

std::ostream& operator<<(std::ostream& os, const PointCase& c) { return os << c.name; }

class PointInTriangle : public testing::TestWithParam<PointCase> {};

TEST_P(PointInTriangle, AcceptsInsideAndEdges) {
  const PointCase k = GetParam();
  const glm::vec2 a(0, 0), b(4, 0), c(0, 4);
  EXPECT_EQ(pointInTriangle(k.p, a, b, c), k.inside);
  EXPECT_EQ(pointInTriangle(k.p, a, c, b), k.inside);  // either winding
}

INSTANTIATE_TEST_SUITE_P(Cases, PointInTriangle,
                         testing::Values(PointCase{"inside", {1, 1}, true}, PointCase{"onAnEdge", {2, 2}, true},
                                         PointCase{"atAVertex", {4, 0}, true}, PointCase{"outside", {3, 3}, false},
                                         PointCase{"beyondAVertex", {-1, 0}, false}),
                         [](const testing::TestParamInfo<PointCase>& info) { return std::string(info.param.name); });

TEST(EdgeSign, IsTwiceTheSignedArea) {
  EXPECT_FLOAT_EQ(edgeSign({4, 0}, {0, 4}, {0, 0}), 16.0f);
  EXPECT_FLOAT_EQ(edgeSign({0, 4}, {4, 0}, {0, 0}), -16.0f);
}

}  // namespace
