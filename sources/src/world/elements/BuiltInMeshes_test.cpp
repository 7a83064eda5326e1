// The built-in meshes of the build's resources folder: closed, wound outwards,
// millimetre-sized, with the volume of the shape they stand for.

#include "common/testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>

namespace {

using Vertex = std::array<float, 3>;
using Triangle = std::array<Vertex, 3>;

std::vector<Triangle> readBinaryStl(const std::string& path) {
  const std::string bytes = kvr::test::readFile(path);
  std::uint32_t count = 0;
  if (bytes.size() >= 84) std::memcpy(&count, bytes.data() + 80, 4);
  if (bytes.size() != 84 + 50 * size_t(count)) return {};
  std::vector<Triangle> triangles(count);
  for (std::uint32_t i = 0; i < count; ++i) std::memcpy(triangles[i].data(), bytes.data() + 84 + 50 * i + 12, 36);
  return triangles;
}

// Signed volume by the divergence theorem: positive when the normals point out.
double signedVolume(const std::vector<Triangle>& triangles) {
  double v = 0;
  for (const auto& t : triangles) {
    const auto& a = t[0];
    const auto& b = t[1];
    const auto& c = t[2];
    v += a[0] * (double(b[1]) * c[2] - double(b[2]) * c[1]) - a[1] * (double(b[0]) * c[2] - double(b[2]) * c[0]) +
         a[2] * (double(b[0]) * c[1] - double(b[1]) * c[0]);
  }
  return v / 6.0;
}

// Closed and consistently wound: every directed edge occurs once, with its reverse once.
bool closedAndConsistent(const std::vector<Triangle>& triangles) {
  std::map<std::pair<Vertex, Vertex>, int> edges;
  for (const auto& t : triangles)
    for (int i = 0; i < 3; ++i) ++edges[{t[i], t[(i + 1) % 3]}];
  for (const auto& [edge, n] : edges) {
    const auto reverse = edges.find({edge.second, edge.first});
    if (n != 1 || reverse == edges.end() || reverse->second != 1) return false;
  }
  return true;
}

struct MeshCase {
  const char* file;
  double volume;  // mm3
  double volumeTolerance;  // relative
};

class BuiltInMesh : public ::testing::TestWithParam<MeshCase> {};

TEST_P(BuiltInMesh, IsClosedOutwardAndHasTheShapesVolume) {
  const auto triangles = readBinaryStl(std::string(PELORIX_RESOURCES_DIR) + "/meshes/" + GetParam().file);
  ASSERT_FALSE(triangles.empty());
  EXPECT_TRUE(closedAndConsistent(triangles));
  const double v = signedVolume(triangles);
  EXPECT_TRUE(std::abs(v / GetParam().volume - 1.0) < GetParam().volumeTolerance) << v;
  float lo = 1e9f, hi = -1e9f;
  for (const auto& t : triangles)
    for (const auto& p : t)
      for (float x : p) lo = std::min(lo, x), hi = std::max(hi, x);
  EXPECT_TRUE(std::abs(hi - lo - 1.0f) < 1e-6f) << lo << " " << hi;
}

INSTANTIATE_TEST_SUITE_P(FourShapes, BuiltInMesh,
                         // The sphere is fine enough that its facets do not show in phase
                         // contrast: within 0.1 % of the ball's volume (20480 facets).
                         ::testing::Values(MeshCase{"sphere_d1mm.stl", M_PI / 6.0, 0.001},
                                           MeshCase{"cube_1mm.stl", 1.0, 0.005},
                                           MeshCase{"cylinder_1mm.stl", M_PI / 4.0, 0.005},
                                           MeshCase{"wedge_1mm.stl", 0.5, 0.005}));

}  // namespace
