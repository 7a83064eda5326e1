// Casting single triangles: the fill rule on shared edges and vertices, the
// hit point, triangles on and beyond the detector border and at the source.

#include "TriangleRaster.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace {

using raster::castTriangle;

// Parallel projection in which scene x, y are pixel coordinates and the
// reference point of a pixel is (c, r, 0): a hit's distance is its |z|.
CastGeometry pixelGeometry(int width, int height) {
  return makeCastGeometry(glm::mat4(1.0f), glm::mat4(1.0f), width, height);
}

struct HitMap {
  std::map<int64_t, std::vector<float>> hits;
  void operator()(int64_t pixel, float d) { hits[pixel].push_back(d); }
  size_t countAt(int c, int r, int width) const {
    const auto it = hits.find(c + int64_t(r) * width);
    return it == hits.end() ? 0 : it->second.size();
  }
};

void cast(const CastGeometry& g, HitMap& map, glm::vec3 a, glm::vec3 b, glm::vec3 c) {
  const glm::vec3 t[3] = {a, b, c};
  castTriangle(g, t, map);
}

// A fan of triangles around a vertex on a sample point, with outer edges
// between samples and alternating vertex orders: every sample inside the fan
// is covered exactly once, the centre and the samples on the spokes included.
TEST(FillRule, FanCoversEverySampleOnce) {
  const int w = 12, h = 12;
  const CastGeometry g = pixelGeometry(w, h);
  const glm::vec3 centre(5, 5, 1);
  const std::vector<glm::vec3> rim = {{0.5f, 0.5f, 1}, {5, 0.5f, 1}, {9.5f, 0.5f, 1}, {9.5f, 5, 1},
                                      {9.5f, 9.5f, 1}, {5, 9.5f, 1}, {0.5f, 9.5f, 1}, {0.5f, 5, 1}};
  HitMap map;
  for (size_t k = 0; k < rim.size(); ++k) {
    const glm::vec3& a = rim[k];
    const glm::vec3& b = rim[(k + 1) % rim.size()];
    if (k % 2) cast(g, map, centre, a, b);
    else cast(g, map, centre, b, a);
  }
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const size_t want = (c >= 1 && c <= 9 && r >= 1 && r <= 9) ? 1 : 0;
      EXPECT_EQ(map.countAt(c, r, w), want) << c << ", " << r;
    }
}

// Samples (3, 3), (4, 5) and (5, 7) lie on the edge (2, 1)-(6, 9). With the
// third vertices on opposite sides exactly one triangle covers each; folded
// onto one side (a silhouette) both cover it or neither does, so the
// even-odd pairing still holds.
TEST(FillRule, SharedAndSilhouetteEdges) {
  const int w = 10, h = 10;
  const CastGeometry g = pixelGeometry(w, h);
  const glm::vec3 a(2, 1, 1), b(6, 9, 1), left(0.5f, 7.5f, 1), otherLeft(1.5f, 8.5f, 2), right(8.5f, 4.5f, 2);
  HitMap first, opposite, folded;
  cast(g, first, a, b, left);
  cast(g, opposite, b, a, right);
  cast(g, folded, a, otherLeft, b);
  for (const glm::ivec2 p : {glm::ivec2(3, 3), glm::ivec2(4, 5), glm::ivec2(5, 7)}) {
    EXPECT_EQ(first.countAt(p.x, p.y, w) + opposite.countAt(p.x, p.y, w), 1u) << p.x << ", " << p.y;
    EXPECT_EQ(first.countAt(p.x, p.y, w), folded.countAt(p.x, p.y, w)) << p.x << ", " << p.y;
  }
}

TEST(Casting, HitDistanceIsThePlaneDepthAtThePixel) {
  const int w = 16, h = 16;
  const CastGeometry g = pixelGeometry(w, h);
  // Plane z = 3 + 0.25 x - 0.5 y through the three vertices.
  const auto z = [](float x, float y) { return 3.0f + 0.25f * x - 0.5f * y; };
  HitMap map;
  cast(g, map, {1, 1, z(1, 1)}, {14, 2, z(14, 2)}, {3, 13, z(3, 13)});
  ASSERT_FALSE(map.hits.empty());
  for (const auto& entry : map.hits) {
    const float c = float(entry.first % w), r = float(entry.first / w);
    const float err = std::fabs(entry.second.at(0) - std::fabs(z(c, r)));
    EXPECT_TRUE(err < 1e-5f) << c << ", " << r << ": " << err;
  }
}

struct CoverageCase {
  const char* name;
  glm::vec3 a, b, c;
  size_t hits;
};

std::ostream& operator<<(std::ostream& os, const CoverageCase& c) { return os << c.name; }

class Coverage : public testing::TestWithParam<CoverageCase> {};

TEST_P(Coverage, CountsTheCoveredSamples) {
  const CoverageCase k = GetParam();
  HitMap map;
  cast(pixelGeometry(8, 6), map, k.a, k.b, k.c);
  size_t total = 0;
  for (const auto& entry : map.hits) {
    EXPECT_GE(entry.first, 0);
    EXPECT_LT(entry.first, 8 * 6);
    total += entry.second.size();
  }
  EXPECT_EQ(total, k.hits);
}

INSTANTIATE_TEST_SUITE_P(
    Triangles, Coverage,
    testing::Values(
        // Samples c, r >= 1 with c + r <= 5.
        CoverageCase{"inside", {0.5f, 0.5f, 1}, {4.7f, 0.5f, 1}, {0.5f, 4.7f, 1}, 10},
        CoverageCase{"whollyLeftOfDetector", {-9.5f, 0.5f, 1}, {-5.5f, 0.5f, 1}, {-9.5f, 4.5f, 1}, 0},
        CoverageCase{"whollyBelowDetector", {0.5f, 20.5f, 1}, {4.5f, 20.5f, 1}, {0.5f, 24.5f, 1}, 0},
        // Columns 0..7 of rows 1..5 inside a big triangle reaching far out.
        CoverageCase{"partlyOutside", {-50.5f, 0.5f, 1}, {60.5f, 0.5f, 1}, {0.5f, 200.5f, 1}, 40},
        CoverageCase{"collinear", {0.3f, 0.3f, 1}, {7.7f, 5.7f, 1}, {4.0f, 3.0f, 1}, 0},
        CoverageCase{"coincident", {2, 2, 1}, {2, 2, 1}, {2, 2, 5}, 0},
        CoverageCase{"nanVertex", {0.5f, 0.5f, 1}, {NAN, 0.5f, 1}, {0.5f, 4.5f, 1}, 0},
        // Far beyond the fixed-point range of an unclipped cast.
        CoverageCase{"hugeCoordinates", {-1e12f, -1e12f, 1}, {1e12f, -1e12f, 1}, {0, 1e12f, 1}, 48},
        CoverageCase{"farCoordinates", {-3e6f, -3e6f, 1}, {3e6f, -3e6f, 1}, {0, 3e6f, 1}, 48}),
    [](const testing::TestParamInfo<CoverageCase>& info) { return std::string(info.param.name); });

}  // namespace
