// The per-pixel ray casts and the older depth rasteriser on small screens,
// against the plane of one triangle.

#include "ProjectionScreen.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A triangle in the plane z = 6 that covers pixels (c, r) with c + r <= 6 of
// an 8 x 8 screen whose pixel (c, r) is the scene point (c, r, 0).
const ScreenTriangle flat = {glm::vec3(-0.5f, -0.5f, 6), glm::vec3(7.0f, -0.5f, 6), glm::vec3(-0.5f, 7.0f, 6)};

size_t hitCount(const ProjectionScreen& s) {
  size_t n = 0;
  for (const auto& list : s.distances) n += list.size();
  return n;
}

TEST(CastParallelRays, StoresThePlaneDistanceOfCoveredPixels) {
  ProjectionScreen screen(8, 8);
  screen.castParallelRays(flat, 0, 8, 0, 8, glm::mat4(1.0f), glm::vec3(0, 0, 1));
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      const auto& list = screen.distances[size_t(c + 8 * r)];
      ASSERT_EQ(list.size(), c + r <= 6 ? 1u : 0u) << c << ", " << r;
      if (!list.empty()) {
        EXPECT_FLOAT_EQ(list[0], 6.0f);
      }
    }
}

TEST(CastParallelRays, StaysInsideTheGivenRange) {
  ProjectionScreen screen(8, 8);
  screen.castParallelRays(flat, 1, 3, 2, 4, glm::mat4(1.0f), glm::vec3(0, 0, 1));
  EXPECT_EQ(hitCount(screen), 4u);
  EXPECT_EQ(screen.distances[size_t(1 + 8 * 2)].size(), 1u);
  EXPECT_THROW(screen.castParallelRays(flat, 0, 9, 0, 8, glm::mat4(1.0f), glm::vec3(0, 0, 1)),
               std::invalid_argument);
}

// A source at (0, 0, -10) and rays to the points (c, r, 0) of the plane
// below it: each hit lies along the ray from the pixel toward the source.
TEST(CastRaysFromPlane, HitsAlongTheRayTowardTheSource) {
  ProjectionScreen screen(8, 8);
  const ScreenTriangle t = {glm::vec3(-20, -20, -4), glm::vec3(40, -20, -4), glm::vec3(-20, 40, -4)};
  const glm::dvec3 source(0, 0, -10);
  screen.castRaysFromPlane(t, 0, 8, 0, 8, glm::dvec3(0), glm::dvec3(1, 0, 0), glm::dvec3(0, 1, 0), source);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      const auto& list = screen.distances[size_t(c + 8 * r)];
      ASSERT_EQ(list.size(), 1u);
      const double toSource = glm::length(source - glm::dvec3(c, r, 0));
      EXPECT_TRUE(std::fabs(list[0] - 0.4 * toSource) < 1e-5) << c << ", " << r;  // z = -4 of -10
    }
}

// Pixel rays start at the inverse projection of depth m + 1 (here (c, r,
// -10) with m = -2 ... the matrix below) and run toward the source.
TEST(CastConeRays, RunFromTheReferencePointTowardTheSource) {
  ProjectionScreen screen(8, 8);
  glm::mat4 inverse(1.0f);
  inverse[2][2] = 10.0f;  // depth d maps to z = 10 d
  inverse[3][3] = -2.0f;  // so m + 1 = -1: the reference point (-c/2, -r/2, 5)
  const glm::vec3 source(0, 0, -5);
  const ScreenTriangle t = {glm::vec3(-20, -20, 0), glm::vec3(40, -20, 0), glm::vec3(-20, 40, 0)};
  screen.castConeRays(t, 0, 8, 0, 8, inverse, source);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      const auto& list = screen.distances[size_t(c + 8 * r)];
      ASSERT_EQ(list.size(), 1u);
      const glm::vec3 origin(-0.5f * c, -0.5f * r, 5.0f);
      EXPECT_TRUE(std::fabs(list[0] - 0.5f * glm::length(source - origin)) < 1e-5f) << c << ", " << r;
    }
}

TEST(RasterizeTriangle, StoresThePlaneDepthWithTheOffset) {
  ProjectionScreen screen(8, 8);
  // Plane depth 1 + x + 2y over a triangle shifted by (1, 2) pixels.
  const auto depth = [](float x, float y) { return 1.0f + x + 2.0f * y; };
  const ScreenTriangle t = {glm::vec3(-0.7f, -0.7f, depth(-0.7f, -0.7f)), glm::vec3(5.3f, -0.7f, depth(5.3f, -0.7f)),
                            glm::vec3(-0.7f, 4.3f, depth(-0.7f, 4.3f))};
  screen.rasterizeTriangle(t, 1, 2);
  ASSERT_GT(hitCount(screen), 5u);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c)
      for (float d : screen.distances[size_t(c + 8 * r)])
        EXPECT_TRUE(std::fabs(d - depth(float(c - 1), float(r - 2))) < 1e-4f) << c << ", " << r;
  EXPECT_EQ(screen.distances[size_t(0 + 8 * 0)].size(), 0u);  // left of the shifted triangle
  EXPECT_EQ(screen.distances[size_t(1 + 8 * 2)].size(), 1u);
}

TEST(RasterizeTriangle, NearlyDegenerateTriangleTakesTheMeanDepth) {
  ProjectionScreen screen(8, 8);
  // Doubled area 0.0625 pixel^2, still covering the sample (2, 2) on the 1/16 grid.
  const ScreenTriangle t = {glm::vec3(1.0f, 1.9375f, 3), glm::vec3(3.0f, 2.0f, 6), glm::vec3(1.0f, 2.0f, 9)};
  screen.rasterizeTriangle(t, 0, 0);
  for (const auto& list : screen.distances)
    for (float d : list) EXPECT_FLOAT_EQ(d, 6.0f);
}

// Coordinates the 1/16-pixel grid cannot hold (not finite, or so far out that
// the edge products would overflow 64 bits) cover nothing instead of reaching
// integer conversions.
TEST(RasterizeTriangle, UnrepresentableCoordinatesCoverNothing) {
  const ScreenTriangle cases[] = {
      {glm::vec3(0.5f, 0.5f, 1), glm::vec3(NAN, 0.5f, 1), glm::vec3(0.5f, 6.5f, 1)},
      {glm::vec3(0.5f, 0.5f, 1), glm::vec3(INFINITY, 0.5f, 1), glm::vec3(0.5f, 6.5f, 1)},
      {glm::vec3(-1e12f, -1e12f, 1), glm::vec3(1e12f, -1e12f, 1), glm::vec3(0, 1e12f, 1)}};
  for (const ScreenTriangle& t : cases) {
    ProjectionScreen screen(8, 8);
    screen.rasterizeTriangle(t, 0, 0);
    EXPECT_EQ(hitCount(screen), 0u) << t[1].x;
  }
}

TEST(Clear, EmptiesTheListsAndKeepsSizesAndObject) {
  ProjectionScreen screen(3, 2);
  const auto* object = reinterpret_cast<const ObjectSample*>(&screen);  // any address will do
  screen.object = object;
  screen.distances[4] = {1.0f, 2.0f};
  screen.pathLengths[4] = 1.0f;
  screen.clear();
  EXPECT_EQ(screen.width, 3);
  EXPECT_EQ(screen.height, 2);
  EXPECT_EQ(screen.object, object);
  EXPECT_TRUE(screen.distances[4].empty());
  EXPECT_EQ(screen.pathLengths[4], 0.0f);
  EXPECT_EQ(screen.distances.size(), 6u);
}

}  // namespace

namespace {

// Kibibytes of a "<key>: <n> kB" line of /proc/self/status; -1 without it.
long statusKiB(const char* key) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
  return -1;
}

// A run's screens are made one by one: a copy of one made first would hold
// its lists beside theirs at once, a screen more than the run counts, which
// the kernel of a tight control group ends the run for. The high-water mark
// of the process's pages, set back before they are made, stays within the
// screens themselves.
TEST(ProjectionScreens, AreMadeWithoutAScreenMoreAtAnyMoment) {
  constexpr int side = 1200;
  constexpr std::size_t count = 3;
  {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    if (!clear.flush()) GTEST_SKIP() << "the peak of the process's pages cannot be set back here";
  }
  const long before = statusKiB("VmRSS:"), peakBefore = statusKiB("VmHWM:");
  if (before < 0 || peakBefore < 0 || peakBefore > before + 1024) GTEST_SKIP() << "no peak of the process's pages";
  const std::vector<ProjectionScreen> screens = ProjectionScreen::many(count, side, side);
  ASSERT_EQ(screens.size(), count);
  for (const ProjectionScreen& screen : screens) EXPECT_TRUE(screen.hasLists());
  const double screenKiB = double(side) * side * (sizeof(std::vector<float>) + sizeof(float)) / 1024.0;
  EXPECT_LT(double(statusKiB("VmHWM:") - before), (double(count) + 0.5) * screenKiB);
}

TEST(ProjectionScreens, MadeWithoutListsKeepCountsOnly) {
  const std::vector<ProjectionScreen> screens = ProjectionScreen::many(2, 5, 4, false);
  for (const ProjectionScreen& screen : screens) {
    EXPECT_FALSE(screen.hasLists());
    EXPECT_EQ(screen.crossingCounts, std::vector<uint32_t>(20, 0));
    EXPECT_EQ(screen.pathLengths.size(), 20u);
  }
}

}  // namespace
