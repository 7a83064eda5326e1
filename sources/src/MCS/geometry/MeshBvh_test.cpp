// The hierarchy must give the navigator exactly what the test of every
// triangle in index order gives: the same triangle and the same distance, for
// rays from anywhere, from the surface just crossed, along the axes and
// through shared edges and vertices.

#include "MCS/geometry/MeshBvh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "MCS/geometry/SimpleMeshes.h"

namespace mcs {
namespace {

struct Hit {
  int triangle;
  float distance;
};

// The reference: every triangle in index order, as the navigator did it.
Hit everyTriangle(const std::vector<glm::vec3>& v, const glm::vec3& o, const glm::vec3& d, int skip, float best) {
  int hit = -1;
  for (int i = 0; i < static_cast<int>(v.size() / 3); ++i) {
    if (i == skip) continue;
    const float t = ray_triangle_distance(o, d, v[3 * i], v[3 * i + 1], v[3 * i + 2]);
    if (t > 0.0f && t < best) {
      best = t;
      hit = i;
    }
  }
  return {hit, best};
}

struct Ray {
  glm::vec3 origin, direction;
  int skip;
};

struct MeshCase {
  std::string name;
  std::function<std::vector<glm::vec3>()> triangles;
};

std::ostream& operator<<(std::ostream& os, const MeshCase& c) { return os << c.name; }

std::vector<glm::vec3> soup(glm::vec3 centre, float size, int count, unsigned seed) {
  std::mt19937 engine(seed);
  std::uniform_real_distribution<float> draw(-size, size);
  std::vector<glm::vec3> v;
  for (int t = 0; t < count; ++t) {
    const glm::vec3 a = centre + glm::vec3(draw(engine), draw(engine), draw(engine));
    for (int k = 0; k < 3; ++k) v.push_back(a + 0.2f * glm::vec3(draw(engine), draw(engine), draw(engine)));
  }
  return v;
}

// Rays of every kind the navigator casts, with their skipped triangle.
std::vector<Ray> raysFor(const std::vector<glm::vec3>& v, unsigned seed) {
  std::mt19937 engine(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  glm::vec3 lo(INFINITY), hi(-INFINITY);
  for (const glm::vec3& p : v) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  const glm::vec3 span = hi - lo;
  auto direction = [&] {
    const float z = 2.0f * unit(engine) - 1.0f, phi = 6.2831853f * unit(engine);
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return glm::vec3(r * std::cos(phi), r * std::sin(phi), z);
  };
  const glm::vec3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  const int nbTriangles = static_cast<int>(v.size() / 3);
  std::vector<Ray> rays;
  for (int k = 0; k < 1500; ++k) {
    // Inside and around the bounds, any direction, then along an axis.
    const glm::vec3 p = lo - 0.5f * span + 2.0f * span * glm::vec3(unit(engine), unit(engine), unit(engine));
    rays.push_back({p, direction(), -1});
    rays.push_back({p, axes[k % 6], -1});
    // From a point of a triangle (the one just crossed, skipped), 1e-7 m back.
    const int t = static_cast<int>(unit(engine) * nbTriangles) % nbTriangles;
    float a = unit(engine), b = unit(engine);
    if (a + b > 1.0f) a = 1.0f - a, b = 1.0f - b;
    const glm::vec3 d = direction();
    const glm::vec3 onTriangle = v[3 * t] + a * (v[3 * t + 1] - v[3 * t]) + b * (v[3 * t + 2] - v[3 * t]);
    rays.push_back({onTriangle - 1e-7f * d, d, t});
    // Aimed at a vertex and at an edge's midpoint: shared by several triangles.
    const glm::vec3 from = lo - span;
    rays.push_back({from, glm::normalize(v[3 * t] - from), -1});
    rays.push_back({from, glm::normalize(0.5f * (v[3 * t] + v[3 * t + 1]) - from), -1});
  }
  return rays;
}

class HierarchyAgreement : public ::testing::TestWithParam<MeshCase> {};

TEST_P(HierarchyAgreement, SameTriangleAndDistanceAsEveryTriangle) {
  const std::vector<glm::vec3> v = GetParam().triangles();
  const MeshBvh bvh = buildMeshBvh(v.data(), static_cast<uint32_t>(v.size() / 3));
  ASSERT_FALSE(bvh.nodes.empty());
  int hits = 0, mismatches = 0;
  for (const Ray& ray : raysFor(v, 3)) {
    for (float limit : {kNoHit, 0.01f}) {
      const Hit expected = everyTriangle(v, ray.origin, ray.direction, ray.skip, limit);
      float best = limit;
      const int hit = bvhNearestTriangle(bvh.nodes.data(), bvh.triangles.data(), v.data(), ray.origin, ray.direction,
                                         ray.skip, best);
      if (hit >= 0) ++hits;
      if (hit != expected.triangle || !(best == expected.distance)) ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(hits, 1000);  // the rays do reach the mesh
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, HierarchyAgreement,
    ::testing::Values(MeshCase{"sphere", [] { return sphereTriangles(0.05f, 24, 32); }},
                      MeshCase{"cylinder", [] { return cylinderTriangles(0.1f, 0.1f, 64); }},
                      MeshCase{"cube", [] { return cubeTriangles(0.02f); }},
                      MeshCase{"overlappingSoup", [] { return soup(glm::vec3(0.0f), 0.01f, 1000, 5); }},
                      // Far from the local origin: rounding scales with the coordinates.
                      MeshCase{"farSoup", [] { return soup(glm::vec3(50.0f, -20.0f, 80.0f), 0.01f, 500, 6); }},
                      // Every triangle twice: ties must go to the lower index.
                      MeshCase{"duplicated",
                               [] {
                                 std::vector<glm::vec3> v = sphereTriangles(0.03f, 8, 12);
                                 const std::vector<glm::vec3> copy = v;
                                 v.insert(v.end(), copy.begin(), copy.end());
                                 return v;
                               }}),
    [](const auto& info) { return info.param.name; });

TEST(MeshHierarchy, EveryTriangleOnceInShallowBoundedLeaves) {
  const std::vector<glm::vec3> v = soup(glm::vec3(0.0f), 1.0f, 5000, 9);
  const MeshBvh bvh = buildMeshBvh(v.data(), 5000);
  std::vector<int> seen(5000, 0);
  for (uint32_t t : bvh.triangles) ++seen[t];
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 5000);
  int depth = 0;
  std::function<void(int, int)> walk = [&](int node, int level) {
    depth = std::max(depth, level);
    const BvhNode& n = bvh.nodes[node];
    if (n.count > 0) return;
    walk(n.first, level + 1);
    walk(n.first + 1, level + 1);
  };
  walk(0, 1);
  EXPECT_LE(depth, kBvhMaxDepth);
}

TEST(MeshHierarchy, NoHierarchyWithoutTrianglesOrWithANonFiniteVertex) {
  EXPECT_TRUE(buildMeshBvh(nullptr, 0).nodes.empty());
  std::vector<glm::vec3> v = cubeTriangles(1.0f);
  v[4].y = NAN;
  EXPECT_TRUE(buildMeshBvh(v.data(), static_cast<uint32_t>(v.size() / 3)).nodes.empty());
}

}  // namespace
}  // namespace mcs
