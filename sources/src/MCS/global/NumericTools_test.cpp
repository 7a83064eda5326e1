/*
 * Checks the numeric helpers on the host: the lower-bound search, the two clamped interpolations
 * and the rotation into a photon's frame. Tables of cases cover the ends and the inside of each
 * range, while the rotation is tested by properties that hold for any axis. The two interpolations
 * take their abscissa at opposite ends of the argument list, so the calls here also fix that
 * order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "MCS/global/NumericTools.h"

using namespace mcs;

struct SearchCase {
  float key;
  int start;
  int expected;
};
class BinarySearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(BinarySearch, ReturnsTheLowerBound) {
  // The repeated 0.5 tells a lower bound from a search that returns just any match: index 1 is
  // required, not 2.
  const std::vector<float> table = {0.1f, 0.5f, 0.5f, 0.9f};
  const SearchCase c = GetParam();
  EXPECT_EQ(binary_search(c.key, table.data(), 4, c.start), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, BinarySearch,
                         ::testing::Values(SearchCase{0.5f, 0, 1},    // first of equal entries
                                           SearchCase{0.95f, 0, 4},   // one past the last
                                           SearchCase{0.05f, 0, 0},   // before the first
                                           SearchCase{0.6f, 0, 3},    // between entries
                                           SearchCase{0.05f, 2, 2},   // never below start
                                           SearchCase{0.9f, 3, 3}));  // start at the match

struct InterpolationCase {
  float x;
  float linear;  // through (1, 10) and (2, 20)
  float loglog;  // through (1, 1) and (100, 100) in log-log
};
class Interpolation : public ::testing::TestWithParam<InterpolationCase> {};

// One x serves both functions, multiplied by 10 for the log-log one, whose points lie on y = x.
// For x = 0.5 the linear result clamps to 10, while the other is taken at 5 and gives 5; for x =
// 20 it is taken at 200 and clamps to 100.
TEST_P(Interpolation, ClampsOutsideThePairAndInterpolatesInside) {
  const InterpolationCase c = GetParam();
  EXPECT_TRUE(std::abs(linear_interpolation(1, 10, 2, 20, c.x) - c.linear) < 1e-5f);
  // The tolerance is relative because these results range from 1 to 100.
  EXPECT_TRUE(std::abs(loglog_interpolation(c.x * 10, 1, 1, 100, 100) - c.loglog) < 1e-4f * c.loglog);
}

INSTANTIATE_TEST_SUITE_P(Cases, Interpolation,
                         ::testing::Values(InterpolationCase{1.5f, 15, 15}, InterpolationCase{0.5f, 10, 5},
                                           InterpolationCase{0.05f, 10, 1}, InterpolationCase{3, 20, 30},
                                           InterpolationCase{20, 20, 100}, InterpolationCase{1, 10, 10}));

// A power law is a straight line in log-log scale, so two points determine it. Between 0.02 and
// 0.2 it falls by a factor of about 316, which a linear interpolation would miss by far.
TEST(LogLogInterpolation, FollowsAPowerLawBetweenThePoints) {
  // y = 3 x^-2.5 through x = 0.02 and 0.2: interpolation reproduces the law.
  auto law = [](float x) { return 3.0f * std::pow(x, -2.5f); };
  for (float x : {0.03f, 0.07f, 0.15f}) {
    const float y = loglog_interpolation(x, 0.02f, law(0.02f), 0.2f, law(0.2f));
    EXPECT_TRUE(std::abs(y - law(x)) < 1e-4f * law(x)) << x;
  }
}

// On the z axis the general formula would divide by zero, so these axes take branches of their
// own. Those just copy components or change signs, which is why exact equality holds, a negative
// zero comparing equal to zero.
TEST(RotateUz, SpecialAxes) {
  const glm::vec3 v(0.3f, -0.4f, 0.866f);
  EXPECT_EQ(rotateUz(glm::vec3(1, 0, 0), glm::vec3(0, 0, -1)), glm::vec3(-1, 0, 0));
  EXPECT_EQ(rotateUz(v, glm::vec3(0, 0, 1)), v);
  EXPECT_EQ(rotateUz(v, glm::vec3(0, 0, -1)), glm::vec3(-v.x, v.y, -v.z));
}

class RotateUzFrame : public ::testing::TestWithParam<glm::vec3> {};

// The local z axis maps onto u, the rotation keeps lengths and the angle to u.
TEST_P(RotateUzFrame, MapsTheLocalFrameOntoU) {
  // rotateUz expects a unit axis, so the parameter is normalised first.
  const glm::vec3 u = glm::normalize(GetParam());
  const glm::vec3 v = glm::normalize(glm::vec3(0.2f, 0.5f, -0.3f));
  EXPECT_TRUE(glm::length(rotateUz(glm::vec3(0, 0, 1), u) - u) < 1e-6f);
  const glm::vec3 r = rotateUz(v, u);
  EXPECT_TRUE(std::abs(glm::length(r) - 1.0f) < 1e-6f);
  // u is the image of the local z axis, so the component of r along u must equal the old z
  // component.
  EXPECT_TRUE(std::abs(glm::dot(r, u) - v.z) < 1e-6f);
  const glm::vec3 x = rotateUz(glm::vec3(1, 0, 0), u), y = rotateUz(glm::vec3(0, 1, 0), u);
  EXPECT_TRUE(glm::length(glm::cross(x, y) - u) < 1e-6f);  // right-handed frame
}

// The last axis is almost parallel to z: its transverse part of 1e-4 still takes the general
// branch and tests the division by a small number.
INSTANTIATE_TEST_SUITE_P(Directions, RotateUzFrame,
                         ::testing::Values(glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(1, 2, 3),
                                           glm::vec3(-0.3f, 0.1f, -0.9f), glm::vec3(1e-4f, 0, 1)));
