/*
 * Checks the pose mathematics and the starting state of ObjectSample. A set of poses is composed
 * into matrices, compared with a placement worked out by hand, and taken apart again, both through
 * the free functions and through the object. Single cases then cover matrices that composing does
 * not simply give back: a homogeneous term other than 1, a flattened axis and a mirrored one. The
 * rest checks the colour formula sector by sector, the defaults of a new object and its identity.
 */
#include "ObjectSample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

constexpr double pi = 3.14159265358979323846;

// Largest absolute difference over all sixteen entries, so one wrong entry is enough to fail a
// comparison.
double maxDifference(const glm::dmat4& a, const glm::dmat4& b) {
  double worst = 0.0;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) worst = std::max(worst, std::abs(a[c][r] - b[c][r]));
  return worst;
}

// Angle difference folded into (-pi, pi].
double angleGap(double a, double b) { return std::remainder(a - b, 2.0 * pi); }

// The placement of a point written out from the three elementary rotations,
// independently of glm's rotate.
glm::dvec3 placeByHand(const TransformParts& t, glm::dvec3 p) {
  // Scale comes first, while the axes are still the body's own; after a rotation it would stretch
  // along other directions.
  p *= t.scale;
  const double cx = std::cos(t.rotation.x), sx = std::sin(t.rotation.x);
  p = {p.x, cx * p.y - sx * p.z, sx * p.y + cx * p.z};
  const double cy = std::cos(t.rotation.y), sy = std::sin(t.rotation.y);
  p = {cy * p.x + sy * p.z, p.y, -sy * p.x + cy * p.z};
  const double cz = std::cos(t.rotation.z), sz = std::sin(t.rotation.z);
  p = {cz * p.x - sz * p.y, sz * p.x + cz * p.y, p.z};
  return p + t.translation;
}

class PoseRoundTrip : public ::testing::TestWithParam<TransformParts> {};

// The matrix product in composeTransform is written in the opposite order, since the factor
// nearest the point acts first.
TEST_P(PoseRoundTrip, ComposePlacesScaleThenXThenYThenZThenMove) {
  const TransformParts parts = GetParam();
  const glm::dmat4 m = composeTransform(parts);
  // The first two points test single axes; the third mixes all of them and has a negative
  // coordinate.
  for (const glm::dvec3& p : {glm::dvec3(1, 0, 0), glm::dvec3(0, 2, 0), glm::dvec3(-1, 3, 5)}) {
    const glm::dvec3 placed(m * glm::dvec4(p, 1.0));
    EXPECT_TRUE(glm::length(placed - placeByHand(parts, p)) < 1e-12) << p.x << " " << p.y << " " << p.z;
  }
}

// Different angles can describe one rotation, so the matrix is compared first, and the angles only
// after allowing for the second form.
TEST_P(PoseRoundTrip, DecomposeGivesTheSameMatrixWithPositiveScalesAndYInHalfTurn) {
  const TransformParts parts = GetParam();
  const glm::dmat4 m = composeTransform(parts);
  const TransformParts back = decomposeTransform(m);
  EXPECT_TRUE(maxDifference(composeTransform(back), m) < 1e-12);
  EXPECT_TRUE(std::abs(back.rotation.y) <= pi / 2);
  for (int i = 0; i < 3; ++i) {
    // The tolerance is relative because the scales run from about 0.001 to 4.
    EXPECT_TRUE(std::abs(back.scale[i] - parts.scale[i]) < 1e-12 * parts.scale[i]);
    EXPECT_TRUE(std::abs(back.translation[i] - parts.translation[i]) < 1e-12);
  }
  // Within a quarter turn the angles come back as they were, up to full turns.
  if (std::abs(parts.rotation.y) < pi / 2) {
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::abs(angleGap(back.rotation[i], parts.rotation[i])) < 1e-12);
  } else {
    // The same rotation as (x + pi, pi - y, z + pi).
    EXPECT_TRUE(std::abs(angleGap(back.rotation.x, parts.rotation.x + pi)) < 1e-12);
    // For y = 2.0 this expects pi - 2.0, about 1.14. For y = -2.8 it is about 5.94, which angleGap
    // treats as equal to -0.34.
    EXPECT_TRUE(std::abs(angleGap(back.rotation.y, pi - parts.rotation.y)) < 1e-12);
    EXPECT_TRUE(std::abs(angleGap(back.rotation.z, parts.rotation.z + pi)) < 1e-12);
  }
}

TEST_P(PoseRoundTrip, ObjectKeepsItsPoseThroughItsOwnMatrix) {
  ObjectSample object;
  object.scale = GetParam().scale;
  object.rotation = GetParam().rotation;
  object.translation = GetParam().translation;
  const glm::dmat4 before = object.getTransform();
  object.setTransform(before);
  // The matrix is compared and not the angles, since setTransform may store the other form of the
  // same rotation.
  EXPECT_TRUE(maxDifference(object.getTransform(), before) < 1e-12);
  const glm::dmat3 rotationOnly = object.getRotationMatrix();
  ObjectSample other;
  // Its scale and translation are not those of the first object, but getRotationMatrix leaves both
  // out.
  other.setRotationMatrix(rotationOnly);
  EXPECT_TRUE(maxDifference(glm::dmat4(other.getRotationMatrix()), glm::dmat4(rotationOnly)) < 1e-12);
}

// The last two poses have y beyond a quarter turn, at 2.0 and -2.8, and so reach the other branch
// of the angle check.
INSTANTIATE_TEST_SUITE_P(
    Poses, PoseRoundTrip,
    ::testing::Values(TransformParts{glm::dvec3(1.0), glm::dvec3(0.0), glm::dvec3(0.0)},
                      TransformParts{glm::dvec3(ObjectSample::defaultScale), glm::dvec3(0.3, -0.2, 1.1),
                                     glm::dvec3(0.01, -0.02, 0.5)},
                      TransformParts{glm::dvec3(2.0, 0.5, 3.0), glm::dvec3(-2.5, 1.2, 3.0), glm::dvec3(1, 2, 3)},
                      TransformParts{glm::dvec3(1.0), glm::dvec3(0.4, 2.0, -0.7), glm::dvec3(0.0)},
                      TransformParts{glm::dvec3(0.2, 0.2, 4.0), glm::dvec3(-1.0, -2.8, 0.5), glm::dvec3(-5, 0, 1)}));

// A positive quarter turn about z takes the x axis to the y axis; a transposed matrix would give
// (0, -1, 0).
TEST(Pose, RotationAboutZHasTheRightHandedRows) {
  const glm::dmat4 m = composeTransform({glm::dvec3(1.0), glm::dvec3(0.0, 0.0, pi / 2), glm::dvec3(0.0)});
  const glm::dvec3 placed(m * glm::dvec4(1, 0, 0, 1));
  EXPECT_TRUE(glm::length(placed - glm::dvec3(0, 1, 0)) < 1e-15);
}

TEST(Pose, TranslationIsDividedByTheHomogeneousTerm) {
  glm::dmat4 m(2.0);
  // The last term is 2, so (2, 4, 6) stands for the translation (1, 2, 3).
  m[3] = glm::dvec4(2.0, 4.0, 6.0, 2.0);
  const TransformParts parts = decomposeTransform(m);
  EXPECT_EQ(parts.translation, glm::dvec3(1.0, 2.0, 3.0));
  // Scales are plain column lengths and are not divided by the homogeneous term.
  EXPECT_EQ(parts.scale, glm::dvec3(2.0));
}

TEST(Pose, FlattenedAxisKeepsTheOtherPartsFinite) {
  // The y scale of 0 makes the second column zero, which cannot be normalised. The z angle is read
  // from the first column alone, so 0.5 still comes back.
  const glm::dmat4 m = composeTransform({glm::dvec3(2.0, 0.0, 3.0), glm::dvec3(0.0, 0.0, 0.5), glm::dvec3(1, 2, 3)});
  const TransformParts parts = decomposeTransform(m);
  EXPECT_EQ(parts.scale.y, 0.0);
  EXPECT_TRUE(std::abs(parts.scale.x - 2.0) < 1e-12 && std::abs(parts.scale.z - 3.0) < 1e-12);
  EXPECT_TRUE(std::abs(parts.rotation.z - 0.5) < 1e-12);
  EXPECT_TRUE(std::isfinite(parts.rotation.x) && std::isfinite(parts.rotation.y));
}

// A column length has no sign: (-1, 0, 0) has length 1, so the reflection does not show in the
// scale.
TEST(Pose, MirroringComesBackAsPositiveScale) {
  const glm::dmat4 mirrored = glm::dmat4(glm::dvec4(-1, 0, 0, 0), glm::dvec4(0, 1, 0, 0), glm::dvec4(0, 0, 1, 0),
                                         glm::dvec4(0, 0, 0, 1));
  EXPECT_EQ(decomposeTransform(mirrored).scale, glm::dvec3(1.0));
}

struct SectorCase {
  double u1;
  int maxChannel;  // 0 R, 1 G, 2 B
  int minChannel;
};

class ColorSector : public ::testing::TestWithParam<SectorCase> {};

TEST_P(ColorSector, HueSectorDecidesWhichChannelsAreValueAndFloor) {
  const double u2 = 0.5, u3 = 0.5;
  // What colorFromUniforms derives from the two draws: 0.6 + 0.2 * 0.5 and 0.5 + 0.5 * 0.5.
  const double s = 0.7, v = 0.75;
  const glm::vec4 c = colorFromUniforms(GetParam().u1, u2, u3);
  EXPECT_EQ(c.a, 0.5f);
  EXPECT_FLOAT_EQ(c[GetParam().maxChannel], float(v));
  // The lowest channel is v (1 - s), here 0.75 * 0.3 = 0.225.
  EXPECT_FLOAT_EQ(c[GetParam().minChannel], float(v * (1 - s)));
}

// One draw for each of the six sectors. The sector is the whole part of 6 * u1, so 0.40 gives 2.4,
// the third sector, with green highest and red lowest.
INSTANTIATE_TEST_SUITE_P(Hues, ColorSector,
                         ::testing::Values(SectorCase{0.05, 0, 2}, SectorCase{0.25, 1, 2}, SectorCase{0.40, 1, 0},
                                           SectorCase{0.60, 2, 0}, SectorCase{0.75, 2, 1}, SectorCase{0.95, 0, 1}));

// With u1 = 0 the offset makes the hue slightly negative, no sector matches, and the colour stays
// at its initial zero. Alpha is set apart from that and remains 0.5.
TEST(Color, DrawBelowTheHueOffsetIsBlack) {
  const glm::vec4 c = colorFromUniforms(0.0, 0.5, 0.5);
  EXPECT_EQ(glm::vec3(c), glm::vec3(0.0f));
  EXPECT_EQ(c.a, 0.5f);
}

TEST(DefaultObject, HasMillimetreScaleNoMaterialAndAVividHalfOpaqueColour) {
  const ObjectSample object;
  EXPECT_EQ(object.scale, glm::dvec3(0.0010000000474974513));
  EXPECT_EQ(object.density, 0.0);
  EXPECT_EQ(object.material, nullptr);
  EXPECT_EQ(object.displayMode, 0);
  EXPECT_TRUE(object.visible);
  EXPECT_TRUE(object.meshes.empty());
  EXPECT_EQ(object.color.a, 0.5f);
  const float high = std::max({object.color.r, object.color.g, object.color.b});
  const float low = std::min({object.color.r, object.color.g, object.color.b});
  // The colour is random, so only bounds can be checked: the highest channel is v = 0.5 + 0.5 *
  // u3.
  EXPECT_TRUE(high >= 0.5f && high <= 1.0f);
  // low = v (1 - s) with s in [0.6, 0.8): between 0.2 v and 0.4 v.
  EXPECT_TRUE(low >= 0.2f * high * 0.999f && low <= 0.4f * high * 1.001f);
}

TEST(DefaultObject, IdentitiesDifferAndCopiesKeepThem) {
  std::set<uint64_t> seen;
  // Each temporary object draws its own uuid, so a set of 20 means that none repeated.
  for (int i = 0; i < 20; ++i) seen.insert(ObjectSample().uuid);
  EXPECT_EQ(seen.size(), 20u);
  ObjectSample original;
  // Copying and assigning both take the uuid over; only the default constructor draws a new one.
  const ObjectSample copy = original;
  EXPECT_EQ(copy.uuid, original.uuid);
  ObjectSample assigned;
  assigned = original;
  EXPECT_EQ(assigned.uuid, original.uuid);
}

}  // namespace
