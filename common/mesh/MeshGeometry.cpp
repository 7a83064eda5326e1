// Geometry routines on the points and triangles of meshes.

#include "common/core/Errors.h"
#include "HashFold.h"
#include "Mesh.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

bool near(double value, double target) { return std::fabs(value - target) < 1e-9; }

// The coordinates of an undirected edge, its lesser end first; +0.0 for -0.0.
using EdgeKey = std::array<float, 6>;

EdgeKey edgeKey(const glm::vec4& a, const glm::vec4& b) {
  std::array<float, 3> p{a.x + 0.0f, a.y + 0.0f, a.z + 0.0f}, q{b.x + 0.0f, b.y + 0.0f, b.z + 0.0f};
  if (q < p) std::swap(p, q);
  return {p[0], p[1], p[2], q[0], q[1], q[2]};
}

// Hash of a key of point coordinates (an edge's, a triangle's).
struct CoordinatesHash {
  template <std::size_t N>
  std::size_t operator()(const std::array<float, N>& key) const {
    std::uint64_t seed = 0;
    for (float v : key) {
      std::uint32_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      seed = foldIntoHash(seed, bits);
    }
    return static_cast<std::size_t>(seed);
  }
};

// The coordinates of a triangle's corners, whatever their order; +0.0 for -0.0.
using TriangleKey = std::array<float, 9>;

TriangleKey triangleKey(const Mesh& mesh, const MeshTriangle& t) {
  std::array<std::array<float, 3>, 3> corners;
  for (int k = 0; k < 3; ++k) {
    const glm::vec4& p = mesh.points[t[k]];
    corners[k] = {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};
  }
  std::sort(corners.begin(), corners.end());
  TriangleKey key;
  for (int k = 0; k < 9; ++k) key[k] = corners[k / 3][k % 3];
  return key;
}

}  // namespace

bool isClosedSurface(const Mesh& mesh) {
  // Each use of an edge toggles it: the edges left over are used an odd number of times.
  std::unordered_set<EdgeKey, CoordinatesHash> odd;
  for (const MeshTriangle& t : mesh.triangles) {
    for (int k = 0; k < 3; ++k) {
      const EdgeKey key = edgeKey(mesh.points[t[k]], mesh.points[t[(k + 1) % 3]]);
      const auto inserted = odd.insert(key);
      if (!inserted.second) odd.erase(inserted.first);
    }
  }
  return odd.empty() && coincidingFacets(mesh) == 0;
}

std::size_t coincidingFacets(const Mesh& mesh) {
  // Triangles sorted by the hash of their corners (16 bytes each, where a set
  // of the corners would hold some 60 for every triangle of a huge mesh); only
  // triangles of equal hash are compared corner by corner.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> order(mesh.triangles.size());
  for (std::size_t t = 0; t < order.size(); ++t)
    order[t] = {CoordinatesHash()(triangleKey(mesh, mesh.triangles[t])), std::uint32_t(t)};
  std::sort(order.begin(), order.end());
  std::size_t repeated = 0;
  for (std::size_t first = 0; first < order.size();) {
    std::size_t last = first + 1;
    while (last < order.size() && order[last].first == order[first].first) ++last;
    if (last - first > 1) {
      std::vector<TriangleKey> keys;
      keys.reserve(last - first);
      for (std::size_t k = first; k < last; ++k) keys.push_back(triangleKey(mesh, mesh.triangles[order[k].second]));
      std::sort(keys.begin(), keys.end());
      for (std::size_t k = 1; k < keys.size(); ++k) repeated += keys[k] == keys[k - 1];
    }
    first = last;
  }
  return repeated;
}

void transformTriangle(glm::vec4* trianglePoints, const glm::mat4& m) {
  for (int k = 0; k < 3; ++k) {
    const glm::vec4 q = m * trianglePoints[k];
    trianglePoints[k] = q / q.w;
  }
}

glm::vec3 bisectorTransform(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b) {
  const glm::vec3 m = (a + b) / 2.0f;
  const glm::vec3 h = (a - b) / 2.0f;
  const double ab = glm::dot(a, b);
  const float ha = glm::dot(h, a);
  if (near(ab, 1.0) || near(ab, -1.0) || near(ha, 0.0) || near(ha, 1.0)) return glm::vec3(0.0f);
  return m * glm::dot(h, p) / (1.0f - ha) + h * glm::dot(m, p) / ha;
}

void subdivideTriangle(MeshTriangle triangle, std::vector<MeshTriangle>& triangles, std::vector<glm::vec4>& points,
                       std::vector<glm::vec3>& vectors, int depth, int maxDepth) {
  if (depth > maxDepth || depth > 1) return;
  for (uint32_t index : triangle) {
    if (index >= points.size() || index >= vectors.size()) {
      KVR_THROW(std::invalid_argument, "subdivideTriangle: index " + std::to_string(index) + " lies beyond the " +
                                           std::to_string(points.size()) + " points or the " +
                                           std::to_string(vectors.size()) + " vectors");
    }
  }
  // Appends the midpoint of corners i and j (the triangle is taken by value:
  // these appends may move the lists).
  auto midpoint = [&](int i, int j) {
    const uint32_t a = triangle[i], b = triangle[j];
    glm::vec4 p = (points[a] + points[b]) / 2.0f;
    p.w = 1.0f;
    const glm::vec3 v = (vectors[a] + vectors[b]) / 2.0f;
    points.push_back(p);
    vectors.push_back(v);
    return static_cast<uint32_t>(points.size() - 1);
  };
  const uint32_t m01 = midpoint(0, 1);
  const uint32_t m12 = midpoint(1, 2);
  const uint32_t m02 = midpoint(0, 2);
  const MeshTriangle children[4] = {
      {triangle[0], m01, m02}, {m01, triangle[1], m12}, {m02, m12, triangle[2]}, {m01, m12, m02}};
  for (const MeshTriangle& child : children) {
    triangles.push_back(child);
    subdivideTriangle(child, triangles, points, vectors, depth + 1, maxDepth);
  }
}
