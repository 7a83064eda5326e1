/*
 * Checks the free geometry routines of Mesh.h against results worked out by hand: the projective
 * transform, the bisector transform, triangle subdivision, and the tests for closed surfaces and
 * coinciding facets. The subdivision tests share a fixture whose three lists are rebuilt for each
 * test, since the routine grows them in place. The surface tests describe shapes by corner
 * coordinates, which a helper turns into a mesh with unshared vertices. Small whole numbers and
 * halves keep most results exact in float, so many comparisons need no tolerance.
 */
#include "Mesh.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace {

float distance(const glm::vec3& a, const glm::vec3& b) { return glm::length(a - b); }

TEST(TransformTriangle, DividesEachPointByItsNewW) {
  glm::vec4 tri[3] = {{1, 0, 0, 1}, {0, 2, 0, 1}, {0, 0, 3, 1}};
  glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(1, 1, 1));
  // glm indexes by column first, so this sets the z entry of the bottom row. The third point (0,
  // 0, 3) becomes (1, 1, 4) with w = 4, hence (0.25, 0.25, 1) after the division; the other two
  // have z = 0, keep w = 1 and are merely shifted.
  m[2][3] = 1.0f;  // w' = z + 1
  transformTriangle(tri, m);
  EXPECT_EQ(tri[0], glm::vec4(2, 1, 1, 1));
  EXPECT_EQ(tri[1], glm::vec4(1, 3, 1, 1));
  EXPECT_EQ(tri[2], glm::vec4(0.25f, 0.25f, 1.0f, 1.0f));
}

struct BisectorCase {
  const char* name;
  glm::vec3 p, a, b, expected;
};

class BisectorTransform : public ::testing::TestWithParam<BisectorCase> {};

TEST_P(BisectorTransform, MatchesHandWorkedValues) {
  const BisectorCase& c = GetParam();
  EXPECT_TRUE(distance(bisectorTransform(c.p, c.a, c.b), c.expected) < 1e-6f);
}

// For orthogonal unit a and b the transform keeps a, reverses b and drops the
// normal of their plane.
INSTANTIATE_TEST_SUITE_P(
    Mesh, BisectorTransform,
    ::testing::Values(BisectorCase{"KeepsA", {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}},
                      BisectorCase{"ReversesB", {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}},
                      BisectorCase{"DropsNormal", {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}},
                      BisectorCase{"Linear", {2, -3, 5}, {1, 0, 0}, {0, 1, 0}, {2, 3, 0}},
                      BisectorCase{"ParallelIsDegenerate", {1, 2, 3}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}},
                      BisectorCase{"OppositeIsDegenerate", {1, 2, 3}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 0}},
                      BisectorCase{"HalfDifferenceOrthogonalToA", {1, 2, 3}, {2, 0, 0}, {2, 3, 0}, {0, 0, 0}},
                      BisectorCase{"HalfDifferenceDotAIsOne", {1, 2, 3}, {2, 0, 0}, {1, 0, 0}, {0, 0, 0}}),
    [](const ::testing::TestParamInfo<BisectorCase>& info) { return std::string(info.param.name); });

// ---- Subdivision

class Subdivision : public ::testing::Test {
protected:
  // A right triangle with legs of 4 and area 8, so that two halvings still give exact coordinates.
  // The vectors hold one entry per point, as subdivideTriangle requires.
  std::vector<glm::vec4> points_{{0, 0, 0, 1}, {4, 0, 0, 1}, {0, 4, 0, 1}};
  std::vector<glm::vec3> vectors_{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  std::vector<MeshTriangle> triangles_{{0, 1, 2}};

  // Looks the corners up in points_ at the time of the call, so it also measures triangles built
  // on midpoints appended since.
  float area(const MeshTriangle& t) const {
    const glm::vec3 p0(points_[t[0]]), p1(points_[t[1]]), p2(points_[t[2]]);
    return glm::length(glm::cross(p1 - p0, p2 - p0)) / 2.0f;
  }
};

// Expected growth: a split adds four triangles and three points. Two levels make 1 + 4 = 5 splits,
// hence 20 triangles and 15 points; neighbouring children don't share their midpoints.
struct DepthCase {
  int depth, maxDepth;
  std::size_t addedTriangles, addedPoints;
};

class SubdivisionDepth : public Subdivision, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(SubdivisionDepth, SplitsAtMostTwoLevels) {
  const DepthCase& c = GetParam();
  // Passing an element of the very list that grows works because the routine takes the triangle by
  // value.
  subdivideTriangle(triangles_[0], triangles_, points_, vectors_, c.depth, c.maxDepth);
  EXPECT_EQ(triangles_.size(), 1 + c.addedTriangles);
  EXPECT_EQ(points_.size(), 3 + c.addedPoints);
  EXPECT_EQ(vectors_.size(), points_.size());
  EXPECT_EQ(triangles_[0], (MeshTriangle{0, 1, 2}));  // the given triangle stays
}

// A maxDepth of 5 adds nothing over 1, because depth 2 is always refused. Starting at depth 1
// leaves one level, and a start beyond maxDepth leaves the lists untouched.
INSTANTIATE_TEST_SUITE_P(Mesh, SubdivisionDepth,
                         ::testing::Values(DepthCase{0, 5, 20, 15}, DepthCase{0, 1, 20, 15}, DepthCase{0, 0, 4, 3},
                                           DepthCase{1, 5, 4, 3}, DepthCase{2, 5, 0, 0}, DepthCase{1, 0, 0, 0}));

TEST_F(Subdivision, FirstLevelUsesEdgeMidpointsInOrderAndCoversTheTriangle) {
  // Depth 1 with maxDepth 1 splits once, so only the first level is in the lists.
  subdivideTriangle(triangles_[0], triangles_, points_, vectors_, 1, 1);
  ASSERT_EQ(points_.size(), 6u);
  EXPECT_EQ(points_[3], glm::vec4(2, 0, 0, 1));  // m01
  EXPECT_EQ(points_[4], glm::vec4(2, 2, 0, 1));  // m12
  EXPECT_EQ(points_[5], glm::vec4(0, 2, 0, 1));  // m02
  EXPECT_EQ(vectors_[4], glm::vec3(0, 0.5f, 0.5f));
  const std::vector<MeshTriangle> expected = {{0, 1, 2}, {0, 3, 5}, {3, 1, 4}, {5, 4, 2}, {3, 4, 5}};
  EXPECT_EQ(triangles_, expected);
  // The four children have area 2 each and must add up to the 8 of the parent.
  float covered = 0.0f;
  for (std::size_t t = 1; t < triangles_.size(); ++t) covered += area(triangles_[t]);
  EXPECT_TRUE(std::fabs(covered - area(triangles_[0])) < 1e-5f);
}

TEST_F(Subdivision, SecondLevelFollowsEachChildBeforeTheNext) {
  // Each first-level child is followed by its own four, so the children stand at 1, 6, 11 and 16.
  subdivideTriangle(triangles_[0], triangles_, points_, vectors_, 0, 5);
  // First child, then its four children, then the second child ...
  EXPECT_EQ(triangles_[1], (MeshTriangle{0, 3, 5}));
  EXPECT_EQ(triangles_[2][0], 0u);
  EXPECT_EQ(triangles_[6], (MeshTriangle{3, 1, 4}));
  float covered = 0.0f;
  for (std::size_t t = 0; t < triangles_.size(); ++t) {
    // Leaves out the given triangle and indices 1, 6, 11 and 16, which would count the same area
    // again. The remaining 16 triangles of area 0.5 make 8.
    if (t % 5 != 1 && t != 0) covered += area(triangles_[t]);  // second level only
  }
  EXPECT_TRUE(std::fabs(covered - area(triangles_[0])) < 1e-5f);
}

TEST_F(Subdivision, IndexBeyondTheListsIsRefused) {
  // Index 2 is still valid for the points but not for the two vectors left, so this reaches the
  // second half of the bounds check.
  vectors_.pop_back();
  EXPECT_THROW(subdivideTriangle(triangles_[0], triangles_, points_, vectors_, 0, 1), std::invalid_argument);
}

// ---- Closed surfaces: every edge shared by an even number of triangles, no two alike.

// Triangles given by corner coordinates, each owning its three points as a
// read mesh does.
std::unique_ptr<Mesh> meshOf(const std::vector<std::array<glm::vec3, 3>>& faces) {
  // Held by pointer because a Mesh, with its mutex and atomics, can be neither copied nor moved.
  auto mesh = std::make_unique<Mesh>();
  for (const auto& face : faces) {
    // Taken before the face's points are appended: the second face gets 3, 4, 5. Corners common to
    // two faces are stored twice, so edges can match only by coordinates.
    const uint32_t first = uint32_t(mesh->points.size());
    for (const glm::vec3& p : face) mesh->points.emplace_back(p, 1.0f);
    mesh->triangles.push_back({first, first + 1, first + 2});
  }
  return mesh;
}

const glm::vec3 kA(0, 0, 0), kB(1, 0, 0), kC(0, 1, 0), kD(0, 0, 1);

struct ClosedCase {
  const char* name;
  std::vector<std::array<glm::vec3, 3>> faces;
  bool closed;
};

class ClosedSurface : public ::testing::TestWithParam<ClosedCase> {};

TEST_P(ClosedSurface, IsToldFromAnOpenOne) {
  EXPECT_EQ(isClosedSurface(*meshOf(GetParam().faces)), GetParam().closed);
}

// The tetrahedron uses its 6 edges twice each; without one face, three edges are left with a
// single use. In the cases with repeated faces no odd edge remains, so only the count of
// coinciding facets makes them open.
INSTANTIATE_TEST_SUITE_P(
    Mesh, ClosedSurface,
    ::testing::Values(ClosedCase{"Empty", {}, true},
                      ClosedCase{"Tetrahedron", {{kA, kC, kB}, {kA, kB, kD}, {kB, kC, kD}, {kA, kD, kC}}, true},
                      ClosedCase{"TetrahedronWithoutAFace", {{kA, kC, kB}, {kA, kB, kD}, {kB, kC, kD}}, false},
                      ClosedCase{"OneTriangle", {{kA, kB, kC}}, false},
                      // A -0 coordinate is the same point as +0.
                      ClosedCase{"SignedZeros",
                                 {{kA, kC, kB}, {kA, kB, kD}, {kB, kC, kD}, {glm::vec3(-0.0f, 0, 0), kD, kC}},
                                 true},
                      // Faces that coincide enclose nothing, whatever their winding, though
                      // each of their edges is used an even number of times.
                      ClosedCase{"DoubleSidedTriangle", {{kA, kB, kC}, {kA, kC, kB}}, false},
                      ClosedCase{"OneTriangleFourTimes", {{kA, kB, kC}, {kB, kC, kA}, {kA, kB, kC}, {kC, kB, kA}}, false},
                      ClosedCase{"TetrahedronWithAFaceTwiceMore",
                                 {{kA, kC, kB}, {kA, kB, kD}, {kB, kC, kD}, {kA, kD, kC}, {kA, kB, kD}, {kD, kB, kA}},
                                 false}),
    [](const ::testing::TestParamInfo<ClosedCase>& info) { return std::string(info.param.name); });

TEST(CoincidingFacets, CountsEveryCopyAfterTheFirstInAnyCornerOrder) {
  EXPECT_EQ(coincidingFacets(*meshOf({})), 0u);
  EXPECT_EQ(coincidingFacets(*meshOf({{kA, kC, kB}, {kA, kB, kD}, {kB, kC, kD}, {kA, kD, kC}})), 0u);
  // The first three are one triangle in different corner orders, giving two copies; the fourth
  // shares just an edge with them.
  EXPECT_EQ(coincidingFacets(*meshOf({{kA, kB, kC}, {kC, kA, kB}, {kB, kA, kC}, {kA, kB, kD}})), 2u);
  // One corner a hair away is another triangle; -0 and +0 are one point.
  EXPECT_EQ(coincidingFacets(*meshOf({{kA, kB, kC}, {glm::vec3(1e-7f, 0, 0), kB, kC}})), 0u);
  EXPECT_EQ(coincidingFacets(*meshOf({{kA, kB, kC}, {glm::vec3(-0.0f, 0, 0), kB, kC}})), 1u);
}

}  // namespace
