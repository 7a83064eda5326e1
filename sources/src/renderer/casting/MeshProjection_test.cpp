// Mesh projection of whole sample objects through the World's own matrices:
// path lengths against ray/box and ray/sphere chords computed here in double
// precision, sub-components, thread counts, cancel and objects reaching
// behind the source.

#include "CastGeometry.h"
#include "CrossingWindows.h"
#include "MeshHits.h"
#include "MeshProjection.h"
#include "RasterTestSupport_test.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace raster::test;

// A detector ray from the source (cone beam) or along the axis (parallel).
struct Ray {
  glm::dvec3 origin, direction;  // direction of unit length
};

// The ray of pixel (c, r) in the World's frame: source at (0, 0, -d0),
// detector plane z = d1, pixel (c, r) at ((c - cx) p, (r - cy) p) / M on the
// object side for a parallel beam.
Ray pixelRay(const World& w, double c, double r, bool cone) {
  const double p = w.detector.screen.pixelSize_X;
  const double x = (c - (w.width - 1) / 2.0) * p, y = (r - (w.height - 1) / 2.0) * p;
  if (!cone) {
    const double m = (w.d0 + w.d1) / w.d0;
    return Ray{glm::dvec3(x / m, y / m, -w.d0), glm::dvec3(0, 0, 1)};
  }
  const glm::dvec3 source(0, 0, -w.d0);
  return Ray{source, glm::normalize(glm::dvec3(x, y, w.d1) - source)};
}

// Length of the ray inside the box [-h, h]^3 turned by `degrees` about y.
double boxChord(Ray ray, double h, double degrees) {
  const glm::dmat4 undo = glm::rotate(glm::dmat4(1.0), -glm::radians(degrees), glm::dvec3(0, 1, 0));
  ray.origin = glm::dvec3(undo * glm::dvec4(ray.origin, 1.0));
  ray.direction = glm::dvec3(undo * glm::dvec4(ray.direction, 0.0));
  double t0 = -1e30, t1 = 1e30;
  for (int k = 0; k < 3; ++k) {
    if (std::fabs(ray.direction[k]) < 1e-300) {
      if (std::fabs(ray.origin[k]) > h) return 0.0;
      continue;
    }
    double a = (-h - ray.origin[k]) / ray.direction[k], b = (h - ray.origin[k]) / ray.direction[k];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
  }
  return t1 > t0 ? t1 - t0 : 0.0;
}

double sphereChord(const Ray& ray, double radius) {
  const double b = glm::length(glm::cross(-ray.origin, ray.direction));  // distance of the centre to the ray
  return b < radius ? 2.0 * std::sqrt(radius * radius - b * b) : 0.0;
}

struct BoxCase {
  const char* name;
  double d0, d1, pixel, degrees;
  bool cone;
  float halfMm;  // half side of the cube
  // The cube's surface written this many times over (odd: inside stays
  // inside), and the crossings the cast may hold at once (0: as it likes).
  int copies = 1;
  int64_t hitLimit = 0;
};

// The mesh's triangles written `copies` times over, as a file holding the
// same facets again and again: every ray crosses the surface `copies` times
// at each place.
std::shared_ptr<Mesh> repeated(const std::shared_ptr<Mesh>& mesh, int copies) {
  auto many = std::make_shared<Mesh>();
  many->points = mesh->points;
  for (int k = 0; k < copies; ++k) many->triangles.insert(many->triangles.end(), mesh->triangles.begin(), mesh->triangles.end());
  many->loaded = true;
  return many;
}

std::ostream& operator<<(std::ostream& os, const BoxCase& c) { return os << c.name; }

class CubePathLengths : public testing::TestWithParam<BoxCase> {};

// Vertices sit on a 1/32-pixel grid, so a pixel's path equals the chord of
// its ray to float accuracy, or lies between the chords of rays moved by up
// to 1/32 pixel where the rounding decides which face a ray meets (grazing
// faces, shared edges). Pixels on the silhouette are left out.
TEST_P(CubePathLengths, MatchTheChordsOfTheBox) {
  const BoxCase k = GetParam();
  World world = makeWorld(61, 61, k.pixel, k.d0, k.d1);
  world.startingAngle = k.degrees;
  const double half = 1e-3 * k.halfMm;  // m
  world.sampleComponents.push_back(makeComponent(repeated(makeCube(k.halfMm), k.copies)));
  const Matrices m = firstMatrices(world);
  ASSERT_EQ(isParallelProjection(m.projection), !k.cone);
  std::vector<ProjectionScreen> screens = makeScreens(world);
  projectMeshesCpu(world, m.scene, m.projection, m.inverse, screens, 1, {}, k.hitLimit);
  if (k.hitLimit > 0) ASSERT_FALSE(screens[0].crossingCounts.empty()) << "not cast window by window";

  int compared = 0;
  const double s = 1.0 / 32.0;
  for (int r = 0; r < world.height; ++r)
    for (int c = 0; c < world.width; ++c) {
      double lo = 1e30, hi = 0.0;
      for (const glm::dvec2 d : {glm::dvec2(0, 0), glm::dvec2(s, 0), glm::dvec2(-s, 0), glm::dvec2(0, s),
                                 glm::dvec2(0, -s), glm::dvec2(s, s), glm::dvec2(-s, -s), glm::dvec2(s, -s),
                                 glm::dvec2(-s, s)}) {
        const double chord = boxChord(pixelRay(world, c + d.x, r + d.y, k.cone), half, k.degrees);
        lo = std::min(lo, chord);
        hi = std::max(hi, chord);
      }
      if ((lo > 0.0) != (hi > 0.0)) continue;
      const double got = screens[0].pathLengths[size_t(c + r * world.width)];
      EXPECT_TRUE(got > lo - 2e-7 && got < hi + 2e-7) << c << ", " << r << ": " << got << " not in [" << lo
                                                      << ", " << hi << "]";
      const size_t crossings = screens[0].crossingCount(size_t(c + r * world.width));
      EXPECT_EQ(crossings, lo > 0.0 ? size_t(2 * k.copies) : 0u) << c << ", " << r;
      ++compared;
    }
  EXPECT_GT(compared, 61 * 61 / 2);
}

INSTANTIATE_TEST_SUITE_P(Geometries, CubePathLengths,
                         testing::Values(BoxCase{"parallel", 1.0, 0.01, 1e-5, 0.0, false, 0.2f},
                                         BoxCase{"parallelTurned", 1.0, 0.01, 1e-5, 30.0, false, 0.15f},
                                         BoxCase{"cone", 0.05, 0.05, 1e-4, 0.0, true, 1.0f},
                                         BoxCase{"coneTurned", 0.05, 0.05, 1e-4, 30.0, true, 1.0f},
                                         // 1001 surfaces at one place: rows, then parts of rows, at a time.
                                         BoxCase{"parallelRepeatedInRows", 1.0, 0.01, 1e-5, 0.0, false, 0.2f, 1001,
                                                 200000},
                                         BoxCase{"coneTurnedRepeatedInRowParts", 0.05, 0.05, 1e-4, 30.0, true, 1.0f,
                                                 301, 5000}),
                         [](const testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

// A tessellated sphere lies between its vertex sphere and an inner sphere;
// every chord must lie between theirs, and a convex surface is crossed
// exactly 0 or 2 times (one hit per sample on every shared edge).
TEST(SpherePathLengths, LieWithinTheTessellationBounds) {
  World world = makeWorld(61, 61, 1e-4, 0.05, 0.05);
  const int rings = 24, segments = 48;
  world.sampleComponents.push_back(makeComponent(makeSphere(glm::vec3(0.0f), 1.0f, rings, segments)));
  const Matrices m = firstMatrices(world);
  std::vector<ProjectionScreen> screens = makeScreens(world);
  projectMeshesCpu(world, m.scene, m.projection, m.inverse, screens, 1);

  const double outer = 1e-3, inner = outer * sphereInnerRadiusFactor(rings, segments);
  int inside = 0;
  for (int r = 0; r < world.height; ++r)
    for (int c = 0; c < world.width; ++c) {
      const size_t p = size_t(c + r * world.width);
      const size_t hits = screens[0].distances[p].size();
      EXPECT_TRUE(hits == 0 || hits == 2) << c << ", " << r << ": " << hits;
      const Ray ray = pixelRay(world, c, r, true);
      const double got = screens[0].pathLengths[p];
      EXPECT_TRUE(got <= sphereChord(ray, outer) + 1e-7) << c << ", " << r;
      EXPECT_TRUE(got >= sphereChord(ray, inner) - 1e-7) << c << ", " << r;
      if (sphereChord(ray, inner) > 0) ++inside;
    }
  EXPECT_GT(inside, 100);
}

// A component cube with a sub-component cube half its size in its middle.
struct SubComponentFixture : testing::Test {
  World world = makeWorld(61, 61, 1e-4, 0.05, 0.05);
  std::vector<ProjectionScreen> screens;

  void run(double subDensity) {
    SampleComponent component = makeComponent(makeCube(1.0f));
    component.sampleSubComponents.push_back(makeSubComponent(makeCube(0.5f), subDensity));
    world.sampleComponents.push_back(component);
    screens = makeScreens(world);
    const Matrices m = firstMatrices(world);
    projectMeshesCpu(world, m.scene, m.projection, m.inverse, screens, 2);
  }
  size_t centre() const { return size_t(30 + 30 * world.width); }
};

TEST_F(SubComponentFixture, VoidIsCarvedOutOfTheComponent) {
  run(0.0);
  EXPECT_TRUE(std::fabs(screens[0].pathLengths[centre()] - 1e-3) < 1e-7) << screens[0].pathLengths[centre()];
  EXPECT_EQ(screens[1].pathLengths[centre()], 0.0f);
  EXPECT_EQ(screens[1].object, &world.sampleComponents[0].sampleSubComponents[0].objectSample);
}

TEST_F(SubComponentFixture, DenseSubComponentTakesItsPart) {
  run(2700.0);
  EXPECT_TRUE(std::fabs(screens[0].pathLengths[centre()] - 1e-3) < 1e-7) << screens[0].pathLengths[centre()];
  EXPECT_TRUE(std::fabs(screens[1].pathLengths[centre()] - 1e-3) < 1e-7) << screens[1].pathLengths[centre()];
  const size_t corner = size_t(12 + 12 * world.width);  // inside the component only
  EXPECT_TRUE(screens[0].pathLengths[corner] > 1.9e-3f);
  EXPECT_EQ(screens[1].pathLengths[corner], 0.0f);
}

// A 4 um foil holding a 2 um foil, far from the source or from the detector:
// path lengths are measured near the sample, so neither thickness is lost to
// the float spacing at the distances involved (3.8 um at 60 m).
struct FarFoilCase {
  const char* name;
  double d0, d1, pixel;
  bool cone;
};

std::ostream& operator<<(std::ostream& os, const FarFoilCase& c) { return os << c.name; }

class FarFoil : public testing::TestWithParam<FarFoilCase> {};

TEST_P(FarFoil, KeepsBothThicknesses) {
  const FarFoilCase k = GetParam();
  World world = makeWorld(8, 8, k.pixel, k.d0, k.d1);
  SampleComponent foil = makeComponent(makeBox(glm::vec3(-10.0f, -10.0f, -0.002f), glm::vec3(10.0f, 10.0f, 0.002f)));
  foil.sampleSubComponents.push_back(
      makeSubComponent(makeBox(glm::vec3(-5.0f, -5.0f, -0.001f), glm::vec3(5.0f, 5.0f, 0.001f)), 2700.0));
  world.sampleComponents.push_back(foil);
  const Matrices m = firstMatrices(world);
  ASSERT_EQ(isParallelProjection(m.projection), !k.cone);
  std::vector<ProjectionScreen> screens = makeScreens(world);
  projectMeshesCpu(world, m.scene, m.projection, m.inverse, screens, 1);
  for (int r = 3; r <= 4; ++r)
    for (int c = 3; c <= 4; ++c) {
      const size_t p = size_t(c + r * world.width);
      const double slant = 1.0 / std::fabs(pixelRay(world, c, r, k.cone).direction.z);
      EXPECT_TRUE(std::fabs(screens[0].pathLengths[p] / (2e-6 * slant) - 1.0) < 1e-3) << screens[0].pathLengths[p];
      EXPECT_TRUE(std::fabs(screens[1].pathLengths[p] / (2e-6 * slant) - 1.0) < 1e-3) << screens[1].pathLengths[p];
    }
}

INSTANTIATE_TEST_SUITE_P(Distances, FarFoil,
                         testing::Values(FarFoilCase{"coneSource30m", 30.0, 0.1, 5e-3, true},
                                         FarFoilCase{"coneSource1p5m", 1.5, 0.1, 5e-4, true},
                                         FarFoilCase{"parallelDetector30m", 0.5, 30.0, 1e-6, false}),
                         [](const testing::TestParamInfo<FarFoilCase>& info) { return std::string(info.param.name); });

// Two components, one with two overlapping sub-components, cast with one and
// with four threads (the large sphere in several chunks of triangles): the
// same distances per pixel, in the same order (the triangles'), and identical
// path lengths.
TEST(ThreadCounts, GiveTheSameResult) {
  World world = makeWorld(97, 83, 1e-4, 0.05, 0.05);
  SampleComponent component = makeComponent(makeSphere(glm::vec3(0.0f), 1.5f, 40, 80));
  component.sampleSubComponents.push_back(makeSubComponent(makeSphere(glm::vec3(0.3f, 0, 0), 0.6f, 12, 24), 0.0));
  component.sampleSubComponents.push_back(makeSubComponent(makeCube(0.5f), 3000.0));
  world.sampleComponents.push_back(component);
  world.sampleComponents.push_back(makeComponent(makeBox(glm::vec3(-2, 1, -1), glm::vec3(2, 2, 1))));
  const Matrices m = firstMatrices(world);
  std::vector<ProjectionScreen> one = makeScreens(world), four = makeScreens(world);
  projectMeshesCpu(world, m.scene, m.projection, m.inverse, one, 1);
  projectMeshesCpu(world, m.scene, m.projection, m.inverse, four, 4);
  for (size_t s = 0; s < one.size(); ++s) {
    EXPECT_EQ(one[s].pathLengths, four[s].pathLengths) << s;
    for (size_t p = 0; p < one[s].distances.size(); ++p) ASSERT_EQ(one[s].distances[p], four[s].distances[p]) << s << ", " << p;
  }
}

TEST(Screens, MustMatchTheWorld) {
  World world = makeWorld(8, 8, 1e-4, 0.05, 0.05);
  world.sampleComponents.push_back(makeComponent(makeCube(1.0f)));
  const Matrices m = firstMatrices(world);
  std::vector<ProjectionScreen> none, wrongSize(1, ProjectionScreen(8, 9));
  EXPECT_THROW(projectMeshesCpu(world, m.scene, m.projection, m.inverse, none, 1), std::invalid_argument);
  EXPECT_THROW(projectMeshesCpu(world, m.scene, m.projection, m.inverse, wrongSize, 1), std::invalid_argument);
  std::vector<ProjectionScreen> ok = makeScreens(world);
  EXPECT_THROW(projectMeshesCpu(world, m.scene, m.projection, m.inverse, ok, 0), std::invalid_argument);
}

TEST(Meshes, TriangleNamingAMissingPointIsRefused) {
  Mesh mesh;
  mesh.points.assign(3, glm::vec4(0, 0, 0, 1));
  mesh.triangles.push_back({0, 1, 3});
  ProjectionScreen screen(4, 4);
  EXPECT_THROW(projectMeshCpu(mesh, glm::mat4(1), glm::mat4(1), glm::mat4(1), screen, 1), std::invalid_argument);
}

// A sphere of a few thousand triangles and a cancel flag that is already set.
struct CancelFixture : testing::Test {
  std::shared_ptr<Mesh> sphere = makeSphere(glm::vec3(0.0f), 1.0f, 30, 60);
  World world = makeWorld(61, 61, 1e-4, 0.05, 0.05);
  Matrices m;
  RunControl control;
  CancelFlag flag{&control};

  CancelFixture() {
    control.cancel();
    world.sampleComponents.push_back(makeComponent(sphere));
    m = firstMatrices(world);
  }
  static size_t hitCount(const ProjectionScreen& s) {
    size_t n = 0;
    for (const auto& list : s.distances) n += list.size();
    return n;
  }
};

TEST_F(CancelFixture, ComponentsNotBegunAreSkipped) {
  std::vector<ProjectionScreen> screens = makeScreens(world);
  projectMeshesCpu(world, m.scene, m.projection, m.inverse, screens, 1, flag);
  EXPECT_EQ(screens[0].object, nullptr);
  EXPECT_EQ(hitCount(screens[0]), 0u);
}

TEST_F(CancelFixture, CastingStopsAtTheFirstPoll) {
  ASSERT_GT(sphere->triangles.size(), 2000u);
  const glm::mat4 modelView = m.scene * glm::mat4(world.sampleComponents[0].objectSample.getTransform());
  Mesh head;  // the triangles cast before the first poll
  head.points = sphere->points;
  head.triangles.assign(sphere->triangles.begin(), sphere->triangles.begin() + 999);
  ProjectionScreen stopped(61, 61), expected(61, 61), full(61, 61), stoppedParallel(61, 61);
  projectMeshCpu(*sphere, modelView, m.projection, m.inverse, stopped, 1, flag);
  projectMeshCpu(head, modelView, m.projection, m.inverse, expected, 1);
  EXPECT_EQ(stopped.distances, expected.distances);

  projectMeshCpu(*sphere, modelView, m.projection, m.inverse, full, 4);
  projectMeshCpu(*sphere, modelView, m.projection, m.inverse, stoppedParallel, 4, flag);
  EXPECT_LT(hitCount(stoppedParallel), hitCount(full));
}

// A box around the source, reaching from 2 d0 behind it to just past the
// rotation axis: only its back face lies in front of the source, so every
// pixel's ray crosses the surface once, at the back face, and no vertex at
// or behind the source plane produces a hit anywhere else. The rays start
// inside the box: each pixel's path is the one from the source to the back face.
TEST(ObjectBehindTheSource, OnlyThePartInFrontOfTheSourceIsHit) {
  World world = makeWorld(41, 41, 1e-4, 0.05, 0.05);
  world.sampleComponents.push_back(makeComponent(makeBox(glm::vec3(-100, -100, -100), glm::vec3(100, 100, 10))));
  const Matrices m = firstMatrices(world);
  std::vector<ProjectionScreen> screens = makeScreens(world);
  projectMeshesCpu(world, m.scene, m.projection, m.inverse, screens, 1);
  const double D = world.d0 + world.d1, backFace = 0.01;
  for (int r = 0; r < world.height; ++r)
    for (int c = 0; c < world.width; ++c) {
      const size_t p = size_t(c + r * world.width);
      const std::vector<float>& hits = screens[0].distances[p];
      ASSERT_EQ(hits.size(), 1u) << c << ", " << r;
      const Ray ray = pixelRay(world, c, r, true);
      // The reference point is the ray's point in the plane D behind the source.
      const double want = (D + backFace + world.d0) / ray.direction.z;
      EXPECT_TRUE(std::fabs(hits[0] - want) < 1e-6) << c << ", " << r << ": " << hits[0] << " vs " << want;
      const double path = (backFace + world.d0) / ray.direction.z;
      EXPECT_TRUE(std::fabs(screens[0].pathLengths[p] - path) < 1e-6)
          << c << ", " << r << ": " << screens[0].pathLengths[p] << " vs " << path;
    }
}

// The source inside a component and inside its first sub-component (a void),
// both closed boxes: the component's path starts at the void's surface, the
// void takes the part from the source on, and the second sub-component, away
// from the source, is crossed as usual.
TEST(ObjectBehindTheSource, SubComponentsAroundTheSourceTakeTheirPart) {
  World world = makeWorld(21, 21, 1e-4, 0.05, 0.05);
  SampleComponent body = makeComponent(makeBox(glm::vec3(-30, -30, -80), glm::vec3(30, 30, 10)));
  body.sampleSubComponents.push_back(makeSubComponent(makeBox(glm::vec3(-20, -20, -60), glm::vec3(20, 20, -40)), 0.0));
  body.sampleSubComponents.push_back(makeSubComponent(makeBox(glm::vec3(-20, -20, -10), glm::vec3(20, 20, 0)), 2000.0));
  world.sampleComponents.push_back(body);
  const Matrices m = firstMatrices(world);
  std::vector<ProjectionScreen> screens = makeScreens(world);
  projectMeshesCpu(world, m.scene, m.projection, m.inverse, screens, 1);
  for (int r = 0; r < world.height; ++r)
    for (int c = 0; c < world.width; ++c) {
      const size_t p = size_t(c + r * world.width);
      const double stretch = 1.0 / pixelRay(world, c, r, true).direction.z;
      // Source at z = -0.05; void to -0.04, dense insert from -0.01 to 0, body to 0.01.
      EXPECT_NEAR(screens[0].pathLengths[p], (0.03 + 0.01) * stretch, 1e-6) << c << ", " << r;
      EXPECT_EQ(screens[1].pathLengths[p], 0.0f) << c << ", " << r;
      EXPECT_NEAR(screens[2].pathLengths[p], 0.01 * stretch, 1e-6) << c << ", " << r;
    }
}

// A sample whose crossings exceed what a cast may hold at once is cast window
// by window: every window's bound stays within the limit, the bounds hold the
// crossings found, and the result is the one of a cast all at once, with
// sub-components, several threads, and components cast one at a time.
TEST(CrossingWindows, GiveTheResultOfACastAllAtOnceWithinTheirBound) {
  World world = makeWorld(97, 83, 1e-4, 0.05, 0.05);
  SampleComponent component = makeComponent(repeated(makeSphere(glm::vec3(0.0f), 1.5f, 20, 40), 5));
  component.sampleSubComponents.push_back(makeSubComponent(makeSphere(glm::vec3(0.3f, 0, 0), 0.6f, 12, 24), 0.0));
  component.sampleSubComponents.push_back(makeSubComponent(repeated(makeCube(0.5f), 3), 3000.0));
  world.sampleComponents.push_back(component);
  world.sampleComponents.push_back(makeComponent(makeBox(glm::vec3(-2, 1, -1), glm::vec3(2, 2, 1))));
  const Matrices m = firstMatrices(world);
  std::vector<ProjectionScreen> whole = makeScreens(world);
  projectMeshesCpu(world, m.scene, m.projection, m.inverse, whole, 1);
  ASSERT_TRUE(whole[0].crossingCounts.empty());

  const std::vector<uint64_t> bounds = crossingBounds(world, m.scene, m.projection, m.inverse);
  uint64_t total = 0;
  for (size_t s = 0; s < whole.size(); ++s)
    for (size_t p = 0; p < bounds.size(); ++p) total += whole[s].distances[p].size();
  std::vector<uint64_t> found(bounds.size(), 0);
  for (const ProjectionScreen& s : whole)
    for (size_t p = 0; p < bounds.size(); ++p) found[p] += s.distances[p].size();
  for (size_t p = 0; p < bounds.size(); ++p) ASSERT_GE(bounds[p], found[p]) << p;

  const uint64_t limit = total / 20;
  const std::vector<PixelWindow> windows = raster::crossingWindows(bounds, world.width, world.height, limit);
  std::vector<int> covered(bounds.size(), 0);
  for (const PixelWindow& w : windows) {
    uint64_t held = 0;
    for (int r = w.r0; r < w.r1; ++r)
      for (int c = w.c0; c < w.c1; ++c) {
        ++covered[size_t(c + r * world.width)];
        held += bounds[size_t(c + r * world.width)];
      }
    EXPECT_TRUE(held <= limit || (w.c1 - w.c0) * (w.r1 - w.r0) == 1) << held;
  }
  EXPECT_EQ(std::count(covered.begin(), covered.end(), 1), std::ptrdiff_t(covered.size()));
  EXPECT_GT(windows.size(), 20u);

  // Many objects for the detector: their lists alone exceed the limit, so the
  // components go one at a time, each window by window (the first limit) or
  // at once (the second, above every component's crossings).
  uint64_t mostOfAComponent = 0;
  for (size_t s = 0; s < whole.size(); s += 3) {
    uint64_t held = 0;
    for (size_t k = s; k < std::min(s + 3, whole.size()); ++k)
      for (size_t p = 0; p < bounds.size(); ++p) held += whole[k].distances[p].size();
    mostOfAComponent = std::max(mostOfAComponent, held);
  }
  for (const uint64_t hitLimit : {limit, mostOfAComponent}) {
    ASSERT_TRUE(releasesDistanceLists(world, int64_t(hitLimit)));
    for (const int threads : {1, 4}) {
      std::vector<ProjectionScreen> windowed = makeScreens(world);
      projectMeshesCpu(world, m.scene, m.projection, m.inverse, windowed, threads, {}, int64_t(hitLimit));
      for (size_t s = 0; s < whole.size(); ++s) {
        EXPECT_EQ(windowed[s].pathLengths, whole[s].pathLengths) << s << " limit " << hitLimit;
        ASSERT_FALSE(windowed[s].crossingCounts.empty());
        for (size_t p = 0; p < bounds.size(); ++p)
          ASSERT_EQ(windowed[s].crossingCount(p), whole[s].distances[p].size()) << s << ", " << p;
        for (const std::vector<float>& list : windowed[s].distances)
          ASSERT_TRUE(list.empty()) << "distances kept after pairing";
      }
      // The next projection into the same screens finds them whole again.
      for (ProjectionScreen& screen : windowed) screen.clear();
      projectMeshesCpu(world, m.scene, m.projection, m.inverse, windowed, threads);
      for (size_t s = 0; s < whole.size(); ++s) EXPECT_EQ(windowed[s].pathLengths, whole[s].pathLengths) << s;
    }
  }
}

// Triangles covering the whole detector: a stop comes after a bounded number
// of hits, not after the next thousand triangles (each of which would store
// a hit per pixel).
TEST_F(CancelFixture, LargeTrianglesStopAfterABoundedNumberOfHits) {
  World big = makeWorld(256, 256, 1e-4, 0.05, 0.05);
  auto wall = std::make_shared<Mesh>();
  for (int k = 0; k < 1000; ++k)
    addTriangle(*wall, glm::vec3(-100, -100, 0), glm::vec3(100, -100, 0), glm::vec3(0, 100, 0));
  big.sampleComponents.push_back(makeComponent(wall));
  const Matrices bm = firstMatrices(big);
  const glm::mat4 modelView = bm.scene * glm::mat4(big.sampleComponents[0].objectSample.getTransform());
  for (const int threads : {1, 2}) {
    ProjectionScreen one(256, 256);
    projectMeshCpu(*wall, modelView, bm.projection, bm.inverse, one, threads, flag);
    EXPECT_LE(hitCount(one), size_t(threads) * size_t(raster::hitsPerPoll + 256 * 256)) << threads;
    EXPECT_GT(hitCount(one), 0u);
  }
}

// The thread counts a cast runs on: the most offered until each count has
// had its tries, then the fastest. A cast stopped by its cancel flag teaches
// nothing: the count it ran on is offered again.
TEST(CastOnChosenThreads, TriesEachCountAndLearnsNothingFromAStoppedCast) {
  World world = makeWorld(37, 29, 1e-4, 0.05, 0.05);  // a size no other test casts
  world.sampleComponents.push_back(makeComponent(makeCube(1.0f)));
  RunControl control;
  control.cancel();
  std::vector<int> stopped, whole;
  for (int i = 0; i < 4; ++i)
    castOnChosenThreads(world, 4, CancelFlag{&control}, [&](int threads) { stopped.push_back(threads); });
  EXPECT_EQ(stopped, std::vector<int>(4, 4));
  for (int i = 0; i < 6; ++i) castOnChosenThreads(world, 4, {}, [&](int threads) { whole.push_back(threads); });
  EXPECT_EQ(whole, (std::vector<int>{4, 4, 2, 2, 1, 1}));
  std::vector<int> one;
  castOnChosenThreads(world, 1, {}, [&](int threads) { one.push_back(threads); });
  EXPECT_EQ(one, std::vector<int>{1});
}

}  // namespace
