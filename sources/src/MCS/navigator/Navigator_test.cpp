#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "common/core/Log.h"
#include "MCS/global/GpuServices.h"
#include "MCS/global/ParticleBuilder.h"
#include "MCS/navigator/NavigatorScene_test.h"
#include "MCS/navigator/NavigatorStep.h"
#include "MCS/navigator/PhotonNavigator.h"

using namespace mcs;
using namespace mcs::test;

namespace {

Particle photonAt(glm::vec3 position, glm::vec3 direction, float energy, int object = 0) {
  Particle p;
  p.position = position;
  p.direction = direction;
  p.energy = energy;
  p.scatterCount = 0;
  p.currentObject = static_cast<int16_t>(object);
  p.status = PHOTON_IN_FLIGHT;
  return p;
}

std::shared_ptr<Aabb> box(glm::vec3 centre, glm::vec3 size) { return std::make_shared<Aabb>(centre, size, false); }

std::shared_ptr<Aabb> detectorAt(float z, float width) {
  auto detector = box(glm::vec3(0, 0, z), glm::vec3(width, width, 1e-12f));
  detector->isDetector = true;
  return detector;
}

class NavigatorTest : public ::testing::Test {
protected:
  NavigatorTest() : scene(glm::vec3(0.4f, 0.4f, 1.0f)) { scene.buildTables(true, true, true); }

  void step(Particle& p) {
    photon_navigator_step(p, state, scene.objects(), scene.materialOfObject(), scene.water, scene.tables.hostTable,
                          scene.params, drawing);
  }

  // Every photon of the store, stepped until it stops.
  void transport(ParticleBuilder& store) {
    cpu_photon_navigator(store.particles, store.states, 0, store.nbParticles, scene.objects(), scene.materialOfObject(),
                         scene.water, scene.tables.hostTable, scene.params, drawing);
  }

  NavigatorScene scene;
  KissState state = kissStateFromSeed(11);
  NavigatorDrawing drawing;
};

}  // namespace

TEST_F(NavigatorTest, PhotonInAnEmptyVacuumWorldLeavesAfterOneStep) {
  Particle p = photonAt(glm::vec3(0), glm::vec3(0, 0, 1), 0.06f);
  step(p);
  EXPECT_EQ(p.status, PHOTON_DEAD);
  EXPECT_EQ(p.currentObject, -1);
  EXPECT_EQ(p.lastObject, 0);
  EXPECT_EQ(p.lastSurface, 6);
  EXPECT_TRUE(p.position.z < 0.5f && p.position.z > 0.5f - 2e-7f) << p.position.z;
}

TEST_F(NavigatorTest, PhotonEnteringTheDetectorIsDetectedShortOfItsFace) {
  const int detector = scene.add(detectorAt(0.4f, 0.3f), 0, kVacuum);
  Particle p = photonAt(glm::vec3(0.01f, 0.02f, 0), glm::vec3(0, 0, 1), 0.06f);
  step(p);
  EXPECT_EQ(p.status, PHOTON_DETECTED);
  EXPECT_EQ(p.currentObject, detector);
  EXPECT_TRUE(p.position.z < 0.4f && p.position.z > 0.4f - 2e-7f) << p.position.z;
}

TEST_F(NavigatorTest, PhotonAtTheFirstGridEnergyDiesWithoutMoving) {
  Particle p = photonAt(glm::vec3(0.1f, 0, 0), glm::vec3(0, 0, 1), 0.01f);
  step(p);
  EXPECT_EQ(p.status, PHOTON_DEAD);
  EXPECT_EQ(p.position, glm::vec3(0.1f, 0, 0));
}

// A photon placed just inside a child it has just left, next to the face it
// left by, must not re-enter through that face; without the record it would.
TEST_F(NavigatorTest, JustLeftFaceIsNotCrossedAgain) {
  const int child = scene.add(box(glm::vec3(0), glm::vec3(0.1f)), 0, kVacuum);
  const glm::vec3 start(0.001f, 0.002f, 0.05f - 1e-7f);
  Particle left = photonAt(start, glm::vec3(0, 0, 1), 0.06f);
  left.lastObject = static_cast<int16_t>(child);
  left.lastSurface = 6;
  step(left);
  EXPECT_EQ(left.currentObject, -1);
  Particle unrecorded = photonAt(start, glm::vec3(0, 0, 1), 0.06f);
  step(unrecorded);
  EXPECT_EQ(unrecorded.currentObject, child);
}

TEST_F(NavigatorTest, CpuLoopStopsAPhotonAfterMaxStepsPlusOne) {
  scene.add(box(glm::vec3(0, 0, -0.1f), glm::vec3(0.1f)), 0, kVacuum);
  scene.add(box(glm::vec3(0, 0, 0.2f), glm::vec3(0.1f)), 0, kVacuum);
  scene.params.maxSteps = 1;
  ParticleBuilder store(1, 1, false);
  store.particles[0] = photonAt(glm::vec3(0, 0, -0.4f), glm::vec3(0, 0, 1), 0.06f);
  kvr::log::CaptureSink log;
  transport(store);
  EXPECT_EQ(store.particles[0].status, PHOTON_IN_FLIGHT);
  EXPECT_EQ(store.particles[0].currentObject, 0);  // entered and left the first box: two steps
  EXPECT_TRUE(log.contains("Simulation reach max number of steps for particle:2"));
}

TEST_F(NavigatorTest, DrawingReportsTheSegmentAndTheOutcomePoints) {
  scene.add(detectorAt(0.4f, 0.3f), 0, kVacuum);
  std::vector<glm::vec3> pointColours;
  int segments = 0;
  glm::vec3 segmentColour(-1);
  const DrawPointFunction point = [&](glm::vec3, glm::vec3 colour) { pointColours.push_back(colour); };
  const DrawSegmentFunction segment = [&](glm::vec3, glm::vec3, glm::vec3 colour) {
    ++segments;
    segmentColour = colour;
  };
  drawing.point = &point;
  drawing.segment = &segment;
  Particle p = photonAt(glm::vec3(0), glm::vec3(0, 0, 1), 0.06f);
  step(p);
  EXPECT_EQ(segments, 1);
  EXPECT_EQ(segmentColour, color_from_value(0.06f, 0.0f, 0.1f));
  ASSERT_EQ(pointColours.size(), 2u);
  EXPECT_EQ(pointColours[0], glm::vec3(1, 1, 0));  // into the detector
  EXPECT_EQ(pointColours[1], glm::vec3(0, 1, 1));  // a boundary
}

// A sample wider than the world box (the box is as wide as the detector)
// reaches beyond it: a photon that leaves the sample there stands outside the
// box, and leaves the world where it is. Its track ends at the sample's face,
// never at the largest float, which would leave the view no track to draw.
TEST_F(NavigatorTest, PhotonLeavingASampleOutsideTheWorldBoxEndsThere) {
  // 0.5 m wide in a world of 0.4 m: 5 cm stand out on either side.
  const int sample = scene.add(box(glm::vec3(0), glm::vec3(0.5f, 0.1f, 0.1f)), 0, kVacuum);
  std::vector<std::pair<glm::vec3, glm::vec3>> segments;
  std::vector<glm::vec3> points;
  const DrawPointFunction point = [&](glm::vec3 p, glm::vec3) { points.push_back(p); };
  const DrawSegmentFunction segment = [&](glm::vec3 a, glm::vec3 b, glm::vec3) { segments.emplace_back(a, b); };
  drawing.point = &point;
  drawing.segment = &segment;
  for (const float x : {1.0f, -1.0f}) {
    SCOPED_TRACE(x);
    segments.clear();
    points.clear();
    ParticleBuilder store(1, 1, false);
    store.particles[0] = photonAt(glm::vec3(0.22f * x, 0, 0), glm::vec3(x, 0, 0), 0.06f, sample);
    transport(store);
    const Particle& p = store.particles[0];
    EXPECT_EQ(p.status, PHOTON_DEAD);
    EXPECT_EQ(p.currentObject, -1);
    EXPECT_NEAR(p.position.x, 0.25f * x, 1e-6f) << "the sample's face";
    ASSERT_EQ(segments.size(), 1u) << "the way to the face; none beyond it";
    EXPECT_NEAR(segments[0].second.x, 0.25f * x, 1e-6f);
    ASSERT_FALSE(points.empty());
    for (const glm::vec3& q : points) EXPECT_LT(glm::length(q), 1.0f) << q.x;
  }
}

// Narrow beam through 5 cm of water: the unscattered fraction reaching the
// detector is exp(-Sigma_total * t), for every shape the water can take.
enum class Shape { Box, Mesh, Sphere };

class NarrowBeam : public NavigatorTest, public ::testing::WithParamInterface<Shape> {};

TEST_P(NarrowBeam, DirectFractionFollowsBeerLambert) {
  const glm::vec2 offset(0.0031f, 0.0017f);  // off the meshes' face diagonals
  float thickness = 0.05f;
  if (GetParam() == Shape::Box) {
    scene.add(box(glm::vec3(0), glm::vec3(0.1f, 0.1f, thickness)), 0, kWater);
  } else if (GetParam() == Shape::Mesh) {
    auto mesh = std::make_shared<Meshed>(false);
    mesh->set_triangles(cubeTriangles(25.0f));  // millimetres, scaled to metres by the pose
    mesh->setTransform(glm::mat3(0.001f));
    scene.add(mesh, 0, kWater);
  } else {
    auto sphere = std::make_shared<Sphere>(false);
    sphere->radius = 0.025f;
    scene.add(sphere, 0, kWater);
    thickness = 2.0f * std::sqrt(0.025f * 0.025f - glm::dot(offset, offset));
  }
  scene.add(detectorAt(0.4f, 0.3f), 0, kVacuum);
  const uint32_t n = 20000;
  ParticleBuilder store(n, 5, false);
  for (uint32_t i = 0; i < n; ++i)
    store.particles[i] = photonAt(glm::vec3(offset, -0.3f), glm::vec3(0, 0, 1), 0.06f);
  transport(store);
  double direct = 0;
  for (uint32_t i = 0; i < n; ++i)
    direct += store.particles[i].status == PHOTON_DETECTED && store.particles[i].scatterCount == 0;
  const double p = std::exp(-scene.totalCrossSection(0.06f) * thickness * 1000.0);
  EXPECT_TRUE(std::abs(direct - n * p) < 4.0 * std::sqrt(n * p * (1 - p))) << direct << " vs " << n * p;
}

INSTANTIATE_TEST_SUITE_P(Shapes, NarrowBeam, ::testing::Values(Shape::Box, Shape::Mesh, Shape::Sphere));

// The scatter-order cut: with a limit of 1 the second scattering kills; with
// 0 or -1 photons scatter on.
class ScatterOrder : public NavigatorTest, public ::testing::WithParamInterface<int> {};

TEST_P(ScatterOrder, SecondScatteringKillsOnlyUnderALimitOfOne) {
  scene.buildTables(true, false, true);  // no absorption: photons scatter until they leave
  scene.params.maxScatterOrder = static_cast<int8_t>(GetParam());
  scene.add(box(glm::vec3(0), glm::vec3(0.3f, 0.3f, 0.2f)), 0, kWater);
  scene.add(detectorAt(0.4f, 0.4f), 0, kVacuum);
  const uint32_t n = 3000;
  ParticleBuilder store(n, 9, false);
  for (uint32_t i = 0; i < n; ++i)
    store.particles[i] = photonAt(glm::vec3(0, 0, -0.3f), glm::vec3(0, 0, 1), 0.06f);
  transport(store);
  int maxCount = 0, killedAtTwo = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const Particle& p = store.particles[i];
    maxCount = std::max<int>(maxCount, p.scatterCount);
    killedAtTwo += p.status == PHOTON_DEAD && p.scatterCount == 2;
    if (GetParam() == 1) {
      ASSERT_TRUE(p.status != PHOTON_DETECTED || p.scatterCount <= 1) << i;
    }
  }
  if (GetParam() == 1) {
    EXPECT_EQ(maxCount, 2);
    EXPECT_GT(killedAtTwo, 0);
  } else {
    EXPECT_GT(maxCount, 3);
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, ScatterOrder, ::testing::Values(1, 0, -1));

// A child face on the plane of the current object's own face: the child wins.
TEST(GeometrySearch, ChildWinsATieWithTheCurrentObjectsSurface) {
  NavigatorScene scene(glm::vec3(0.5f));  // binary fractions: both distances exactly 0.25
  const int child = scene.add(box(glm::vec3(0.375f, 0, 0), glm::vec3(0.25f)), 0, kVacuum);
  float distance = kNoHit;
  int next = 0, crossed = -1, surface = -1;
  get_distance_to_object(scene.objects(), 0, glm::vec3(0, 0.01f, 0.02f), glm::vec3(1, 0, 0), distance, next, crossed,
                         surface);
  EXPECT_EQ(distance, 0.25f);
  EXPECT_EQ(next, child);
  EXPECT_EQ(crossed, child);
  EXPECT_EQ(surface, 1);
}

// The search limit inside a material is the Rayleigh free path: +inf with
// Rayleigh disabled, the largest float in a vacuum mesh. Turned into the
// local units of a mesh in millimetres turned by its pose it overflows, to
// +inf in one coordinate and -inf in another (or 0 * inf on an axis); the
// mesh's own surface must still be found.
struct MeshLimitCase {
  float angle;  // radians about z
  float limit;
  glm::vec3 direction;
};

class MeshSearchLimit : public ::testing::TestWithParam<MeshLimitCase> {};

TEST_P(MeshSearchLimit, FarLimitsStillFindTheWayOut) {
  const MeshLimitCase c = GetParam();
  NavigatorScene scene(glm::vec3(0.4f, 0.4f, 1.0f));
  auto mesh = std::make_shared<Meshed>(false);
  mesh->set_triangles(cubeTriangles(25.0f));
  mesh->setTransform(0.001f * glm::mat3(std::cos(c.angle), std::sin(c.angle), 0, -std::sin(c.angle),
                                        std::cos(c.angle), 0, 0, 0, 1));
  const int index = scene.add(mesh, 0, kWater);
  const glm::vec3 d = glm::normalize(c.direction);
  float distance = c.limit;
  int next = index, crossed = -1, surface = -1;
  get_distance_to_object(scene.objects(), index, glm::vec3(0.001f, 0.002f, 0.003f), d, distance, next, crossed,
                         surface);
  EXPECT_EQ(next, 0);
  EXPECT_EQ(crossed, index);
  EXPECT_TRUE(distance > 0.02f && distance < 0.05f) << distance;
}

INSTANTIATE_TEST_SUITE_P(Cases, MeshSearchLimit,
                         ::testing::Values(MeshLimitCase{0.5236f, kNoHit, glm::vec3(0.3f, 0.3f, 1.0f)},
                                           MeshLimitCase{0.5236f, INFINITY, glm::vec3(0.3f, 0.3f, 1.0f)},
                                           MeshLimitCase{0.0f, INFINITY, glm::vec3(0.0f, 0.0f, 1.0f)},
                                           MeshLimitCase{0.0f, kNoHit, glm::vec3(0.0f, 0.0f, 1.0f)}));
