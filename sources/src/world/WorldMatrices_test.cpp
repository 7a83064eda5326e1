/*
 * Checks the render mode conversions of World and the lists of getMatrices against values worked
 * out by hand. detectorWorld sets up a geometry whose distances decide between perspective and
 * orthographic, and the captured log tells which branch ran. The debug level and the capture must
 * be in place before the call, as the messages are written during it.
 */
#include "World.h"

#include "common/core/Log.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

glm::dvec3 project(const glm::dmat4& m, const glm::dvec3& p) {
  const glm::dvec4 h = m * glm::dvec4(p, 1.0);
  return glm::dvec3(h) / h.w;
}

// The lens brings the pixel down to 1e-6, and the odd sizes put the beam axis on a whole pixel,
// (1022 / 2, 510 / 2) = (511, 255).
World detectorWorld(double d0, double d1) {
  World w;
  w.d0 = d0;
  w.d1 = d1;
  w.width = 1023;
  w.height = 511;
  w.detector.screen.pixelSize_X = 1e-5;
  w.detector.screen.pixelSize_Y = 1e-5;
  w.detector.lens.magnification = 10;
  w.detector.lens.directCoupling = false;
  w.n = 1;
  return w;
}

TEST(RenderModes, KeysConvertBothWays) {
  EXPECT_EQ(World::getRenderFromStr("MCS_scatter_filtered"), World::MCS_scatter_filtered);
  for (int i = 0; i < World::renderModeCount; ++i) {
    const auto mode = static_cast<World::RenderMode>(i);
    EXPECT_EQ(World::getRenderFromStr(World::getStrFromRender(mode)), mode);
  }
  EXPECT_EQ(World::getRenderNames()[0], "Radio");
  EXPECT_EQ(World::getRenderUnit(World::nbrFaceCrossed), QString());
  EXPECT_EQ(World::getRenderUnitLabel(World::nbrFaceCrossed), QString("Intersections (#)"));
  EXPECT_EQ(World::getRenderUnit(World::attenuation), QString("%"));
  // Mode 11 is one past the last; both functions answer it with an empty text instead of failing.
  EXPECT_EQ(World::getRenderUnit(World::RenderMode(11)), QString());
  EXPECT_EQ(World::getRenderUnitLabel(World::RenderMode(11)), QString());
}

TEST(RenderModes, UnknownKeyFailsWithItsName) {
  // "Proj" differs from a known key by its case alone, as the match is exact.
  for (const std::string key : {"Proj", ""}) {
    const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);  // where the stacks go
    kvr::log::CaptureSink capture;
    try {
      World::getRenderFromStr(key);
      FAIL();
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "Render mode not found: " + key);
    }
    EXPECT_TRUE(capture.contains("Associated stack : "));
  }
}

TEST(Matrices, PerspectiveMatchesTheClosedForm) {
  const World w = detectorWorld(0.3, 0.3);
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);
  kvr::log::CaptureSink capture;
  const auto [proj, scene, inv] = w.getMatrices();
  EXPECT_TRUE(capture.contains("Perspective projection"));
  ASSERT_EQ(proj.size(), 1u);
  // getMatrices rounds D to float, so the expected value must do so too: with a plain 0.6 the
  // second point, 900 pixels off the axis, would miss by about 4e-5, beyond the tolerance.
  const double px = 1e-6, D = static_cast<float>(0.6);
  const glm::dvec3 origin = project(proj[0], {0, 0, 0});
  EXPECT_NEAR(origin.x, 511, 1e-9);
  EXPECT_NEAR(origin.y, 255, 1e-9);
  for (const glm::dvec3 p : {glm::dvec3(1e-4, -2e-4, 0.05), glm::dvec3(-3e-4, 1e-4, -0.1)}) {
    const glm::dvec3 q = project(proj[0], p);
    EXPECT_NEAR(q.x, p.x * D / ((p.z + 0.3) * px) + 511, 1e-6);
    EXPECT_NEAR(q.y, p.y * D / ((p.z + 0.3) * px) + 255, 1e-6);
    EXPECT_NEAR(q.z, (p.z + 0.3 - 1) * D / (p.z + 0.3), 1e-9);
    const glm::dvec4 back = inv[0] * (proj[0] * glm::dvec4(p, 1.0));
    EXPECT_NEAR(back.x / back.w, p.x, 1e-12);
  }
}

TEST(Matrices, OrthographicForALongDistance) {
  const World w = detectorWorld(10, 10);
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);
  kvr::log::CaptureSink capture;
  const auto proj = std::get<0>(w.getMatrices());
  EXPECT_TRUE(capture.contains("Ortho projection"));
  const glm::dvec3 p(1e-4, -2e-4, 0.5);
  const glm::dvec3 q = project(proj[0], p);
  EXPECT_NEAR(q.x, 2 * p.x / 1e-6 + 511, 1e-6);
  EXPECT_NEAR(q.y, 2 * p.y / 1e-6 + 255, 1e-6);
  EXPECT_NEAR(q.z, p.z - 10, 1e-9);
}

// These distances are orthographic with an ordinary pixel size; NaN fails the less-than test and
// so turns the choice.
TEST(Matrices, NotANumberFieldGivesPerspective) {
  World w = detectorWorld(10, 10);
  w.detector.screen.pixelSize_X = std::nan("");
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);
  kvr::log::CaptureSink capture;
  w.getMatrices();
  EXPECT_TRUE(capture.contains("Perspective projection"));
}

struct ScanCase {
  double range;
  std::vector<double> degrees;
};

class SceneRotations : public ::testing::TestWithParam<ScanCase> {};

// startingAngle keeps its default, so the expected angles count from 0 and end one step short of
// the range.
TEST_P(SceneRotations, StepIsRangeOverCount) {
  World w;
  w.n = 4;
  w.angleRange = GetParam().range;
  const auto scene = std::get<1>(w.getMatrices());
  ASSERT_EQ(scene.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const double t = GetParam().degrees[i] * M_PI / 180;
    // Row-by-row (cos, 0, sin), (0, 1, 0), (-sin, 0, cos): column-major indices.
    EXPECT_NEAR(scene[i][0][0], std::cos(t), 1e-12);
    EXPECT_NEAR(scene[i][2][0], std::sin(t), 1e-12);
    EXPECT_NEAR(scene[i][0][2], -std::sin(t), 1e-12);
  }
}

INSTANTIATE_TEST_SUITE_P(Ranges, SceneRotations,
                         ::testing::Values(ScanCase{360, {0, 90, 180, 270}}, ScanCase{180, {0, 45, 90, 135}}));

// The loop that divides by n never runs here, and two lists of size 0 agree.
TEST(Matrices, NoProjectionsGivesEmptyListsQuietly) {
  World w;
  w.n = 0;
  kvr::log::CaptureSink capture;
  const auto [proj, scene, inv] = w.getMatrices();
  EXPECT_TRUE(proj.empty() && scene.empty() && inv.empty());
  EXPECT_FALSE(capture.contains("Inconsistent"));
}

TEST(Matrices, ExplicitListsTakePrecedenceListByList) {
  World w;
  w.n = 300;
  // Only the projections are given, so the rotations still come from n. The lengths differ, 5
  // against 300, yet the lists are returned along with the fatal record.
  w.projectionMatrices.assign(5, glm::dmat4(2.0));
  kvr::log::CaptureSink capture;
  const auto [proj, scene, inv] = w.getMatrices();
  EXPECT_EQ(proj.size(), 5u);
  EXPECT_EQ(inv.size(), 5u);
  EXPECT_EQ(scene.size(), 300u);
  EXPECT_DOUBLE_EQ(inv[0][0][0], 0.5);
  bool fatal = false;
  // The text is compared whole, so a change of its wording in getMatrices must be made here too.
  for (const auto& r : capture.records())
    fatal |= r.severity == kvr::log::Severity::fatal &&
             r.message == "Inconsistent scene tranformation matrices and projection matrices numbers.";
  EXPECT_TRUE(fatal);
}

}  // namespace
