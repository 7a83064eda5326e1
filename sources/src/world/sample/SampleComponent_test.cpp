/*
 * These tests check how a pose change on a component reaches its sub-components: those with
 * bin2parent set are carried along, and those with it cleared stay where they are. One fixture
 * holds a ready component with one body of each kind. A table-driven test sends different setters
 * through the same there-and-back sequence. The centring tests need mesh bounds, so they build on
 * a fixture that writes STL files and points the shared mesh registry at them. Exact comparison is
 * used where values must survive to the last digit, and a tolerance where rounding is accepted.
 */
#include "SampleComponent.h"

#include "SampleFixture_test.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

// A component with one bound and one unbound sub-component, all unscaled.
class BoundBodies : public ::testing::Test {
protected:
  void SetUp() override {
    component.objectSample.scale = glm::dvec3(1.0);
    component.sampleSubComponents.resize(2);
    for (SampleSubComponent& sub : component.sampleSubComponents) {
      sub.objectSample.scale = glm::dvec3(1.0);
      sub.objectSample.translation = glm::dvec3(1.0, 0.0, 0.0);
    }
    // Must follow the resize, since unbound() indexes element 1. The other body is bound only
    // through the default value of bin2parent, so a changed default would break these tests.
    unbound().bin2parent = false;
  }
  SampleSubComponent& bound() { return component.sampleSubComponents[0]; }
  SampleSubComponent& unbound() { return component.sampleSubComponents[1]; }

  SampleComponent component;
};

// The comparison is strict and is false for NaN, so a pose that has become NaN fails the check.
bool near(const glm::dvec3& a, const glm::dvec3& b, double tolerance) { return glm::length(a - b) < tolerance; }

TEST_F(BoundBodies, TranslationSetterCarriesBoundBodiesOnly) {
  // Writing the fields directly bypasses the setter, so this sets up a start pose without carrying
  // the bound body.
  component.objectSample.translation.x = 2.0;
  bound().objectSample.translation.x = 3.0;
  // The bound body moves by the change, not to the typed value: 5 - 2 = 3, which takes it from 3
  // to 6.
  component.setTranslationX(5.0);
  EXPECT_EQ(component.objectSample.translation.x, 5.0);
  EXPECT_EQ(bound().objectSample.translation.x, 6.0);
  EXPECT_EQ(unbound().objectSample.translation.x, 1.0);
  component.setTranslationY(-1.0);
  component.setTranslationZ(0.5);
  EXPECT_EQ(bound().objectSample.translation, glm::dvec3(6.0, -1.0, 0.5));
  EXPECT_EQ(unbound().objectSample.translation, glm::dvec3(1.0, 0.0, 0.0));
}

TEST_F(BoundBodies, QuarterTurnAboutZTurnsAndMovesBoundBody) {
  component.setRotationZ(pi / 2);
  EXPECT_EQ(component.objectSample.rotation.z, pi / 2);
  // The component sits at the origin, so a quarter turn takes (1, 0, 0) to (0, 1, 0); the body's
  // position turns as well as its orientation.
  EXPECT_TRUE(near(bound().objectSample.translation, glm::dvec3(0.0, 1.0, 0.0), 1e-6));
  EXPECT_TRUE(near(bound().objectSample.rotation, glm::dvec3(0.0, 0.0, pi / 2), 1e-6));
  EXPECT_TRUE(near(bound().objectSample.scale, glm::dvec3(1.0), 1e-6));
  EXPECT_EQ(unbound().objectSample.translation, glm::dvec3(1.0, 0.0, 0.0));
  EXPECT_EQ(unbound().objectSample.rotation, glm::dvec3(0.0));
}

TEST_F(BoundBodies, DoublingXScaleDoublesBoundPositionAndScale) {
  // The y offset of 2 shows that only x is stretched: (1, 2, 0) becomes (2, 2, 0).
  bound().objectSample.translation = glm::dvec3(1.0, 2.0, 0.0);
  component.setScaleX(2.0);
  EXPECT_TRUE(near(bound().objectSample.translation, glm::dvec3(2.0, 2.0, 0.0), 1e-6));
  EXPECT_TRUE(near(bound().objectSample.scale, glm::dvec3(2.0, 1.0, 1.0), 1e-6));
  EXPECT_EQ(unbound().objectSample.scale, glm::dvec3(1.0));
}

TEST_F(BoundBodies, BoundBodyKeepsItsPoseRelativeToTheComponent) {
  component.objectSample.translation = glm::dvec3(0.2, -0.1, 0.3);
  bound().objectSample.rotation = glm::dvec3(0.3, 0.2, 0.1);
  // This is the body's pose in the component's own frame. It stays constant if each setter applies
  // the same change of pose to both, whatever the order of the calls.
  const glm::dmat4 relative = glm::inverse(component.objectSample.getTransform()) * bound().objectSample.getTransform();
  component.setRotationX(0.7);
  component.setRotationY(-0.4);
  component.setScale(3.0);
  component.rescale(1.5);  // divides: 2 on each axis
  component.rescale(-2.0);  // multiplies by 2: 4 on each axis
  EXPECT_TRUE(near(component.objectSample.scale, glm::dvec3(4.0), 1e-12));
  const glm::dmat4 after = glm::inverse(component.objectSample.getTransform()) * bound().objectSample.getTransform();
  // glm matrices are indexed by column, so this compares column by column, and a failure prints
  // the column's index.
  for (int c = 0; c < 4; ++c) EXPECT_TRUE(glm::length(after[c] - relative[c]) < 1e-5) << c;
}

TEST_F(BoundBodies, FlattenedComponentLeavesBoundBodiesFinite) {
  component.setScaleY(0.0);
  EXPECT_TRUE(near(bound().objectSample.translation, glm::dvec3(1.0, 0.0, 0.0), 1e-6));
  EXPECT_TRUE(near(bound().objectSample.scale, glm::dvec3(1.0, 0.0, 1.0), 1e-6));
  component.setRotationZ(1.0);  // no inverse of the flattened pose: bound bodies stay
  EXPECT_TRUE(near(bound().objectSample.translation, glm::dvec3(1.0, 0.0, 0.0), 1e-6));
  // The component still takes the typed angle even though its bound body could not follow.
  EXPECT_EQ(component.objectSample.rotation.z, 1.0);
  // The flattened axis has length zero, and dividing by it while recovering angles would give NaN
  // or infinity, which this loop would catch.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(bound().objectSample.rotation[i]));
}

TEST_F(BoundBodies, TranslateMovesComponentAndBoundBodies) {
  component.translate(1.0, 2.0, 3.0);
  EXPECT_EQ(component.objectSample.translation, glm::dvec3(1.0, 2.0, 3.0));
  EXPECT_EQ(bound().objectSample.translation, glm::dvec3(2.0, 2.0, 3.0));
  EXPECT_EQ(unbound().objectSample.translation, glm::dvec3(1.0, 0.0, 0.0));
  // Clearing bin2parent only stops the parent from carrying the body; its own translate still
  // moves it.
  unbound().translate(0.0, 0.0, -1.0);
  EXPECT_EQ(unbound().objectSample.translation, glm::dvec3(1.0, 0.0, -1.0));
}

// A pose typed and typed back gives a bound body its own pose again, to the
// last digit, as the project file holds it: a series computed from that
// set-up is then current again. (A scale along one axis of the component
// shears a body turned against it, which no pose holds: the tilted body is
// checked under turns and whole scales only.)
struct TypedBack {
  const char* name;
  // A pointer to member lets one test body drive each setter, so a setter in the table must take a
  // single double and return void.
  void (SampleComponent::*set)(double);
  // The back value has to equal what the test gives the sphere at the start: 0.01 for scales and
  // the default 0 for rotations. Otherwise the poses cannot match.
  double there, back;
  bool shears = false;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TypedBack; without it a failing row would be printed as raw bytes.
void PrintTo(const TypedBack& c, std::ostream* os) { *os << c.name; }

class PoseTypedBack : public ::testing::TestWithParam<TypedBack> {};

TEST_P(PoseTypedBack, GivesTheBoundBodyItsOwnPose) {
  // The example's sphere with the rod bound to it, and a tilted copy of the rod.
  SampleComponent sphere;
  sphere.objectSample.scale = glm::dvec3(0.01);
  sphere.objectSample.translation = glm::dvec3(0.001, -0.0005, 0.0);
  SampleSubComponent rod;
  rod.objectSample.scale = glm::dvec3(0.002, 0.002, 0.012);
  rod.objectSample.translation = glm::dvec3(0.0015, -0.0005, 0.0003);
  rod.objectSample.rotation = glm::dvec3(0.0);
  SampleSubComponent tilted = rod;
  tilted.objectSample.rotation = glm::dvec3(0.3, -0.2, 0.1);
  // The list copies both bodies, so rod and tilted keep the untouched poses compared against at
  // the end.
  sphere.sampleSubComponents = {rod, tilted};
  (sphere.*GetParam().set)(GetParam().there);
  // Without this check, a setter that left the bound body alone would pass the round trip
  // trivially.
  ASSERT_NE(sphere.sampleSubComponents[0].objectSample.getTransform(), rod.objectSample.getTransform());
  (sphere.*GetParam().set)(GetParam().back);
  for (const SampleSubComponent* before : {&rod, &tilted}) {
    if (before == &tilted && GetParam().shears) continue;
    const ObjectSample& after = sphere.sampleSubComponents[before == &rod ? 0 : 1].objectSample;
    EXPECT_EQ(after.scale, before->objectSample.scale);
    EXPECT_EQ(after.rotation, before->objectSample.rotation);
    EXPECT_EQ(after.translation, before->objectSample.translation);
  }
}

// The rows turn by 30 degrees, by 2.5 rad (about 143 degrees, past a quarter turn), and both
// enlarge and shrink. The last argument turns the row name into the test name, so names must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, PoseTypedBack,
                         ::testing::Values(TypedBack{"rotationX", &SampleComponent::setRotationX, pi / 6, 0.0},
                                           TypedBack{"rotationY", &SampleComponent::setRotationY, pi / 6, 0.0},
                                           TypedBack{"rotationZ", &SampleComponent::setRotationZ, pi / 6, 0.0},
                                           TypedBack{"rotationZLarge", &SampleComponent::setRotationZ, 2.5, 0.0},
                                           TypedBack{"scaleX", &SampleComponent::setScaleX, 0.02, 0.01, true},
                                           TypedBack{"scale", &SampleComponent::setScale, 0.003, 0.01}),
                         [](const auto& info) { return std::string(info.param.name); });

class Centring : public sample::test::MeshFolders {};

TEST_F(Centring, ComponentBoxCentreGoesToTheOriginWithBoundBodies) {
  SampleComponent component;
  component.objectSample.addMesh("square.stl", loadedMesh("square.stl", sample::test::squareFacets()));
  component.objectSample.scale = glm::dvec3(2.0);
  component.objectSample.translation = glm::dvec3(5.0, 0.0, 0.0);
  component.sampleSubComponents.resize(2);
  component.sampleSubComponents[1].bin2parent = false;
  // The square spans [0, 2] x [0, 2] after scaling: centre (6, 1, 0).
  component.centerOnOrigin();
  // The shift is the negated centre, (-6, -1, 0): the component goes from x = 5 to -1, and the
  // bound body from the origin to (-6, -1, 0).
  EXPECT_TRUE(near(component.objectSample.translation, glm::dvec3(-1.0, -1.0, 0.0), 1e-6));
  EXPECT_TRUE(near(component.sampleSubComponents[0].objectSample.translation, glm::dvec3(-6.0, -1.0, 0.0), 1e-6));
  EXPECT_EQ(component.sampleSubComponents[1].objectSample.translation, glm::dvec3(0.0));
}

TEST_F(Centring, NothingMovesWithoutLoadedMeshes) {
  SampleComponent component;
  // The key is registered but no file is read, unlike with loadedMesh, so there is no box to
  // centre on and the translation must stay as it was.
  component.objectSample.addMesh("pending.stl", registry().addMesh("pending.stl"));
  component.objectSample.translation = glm::dvec3(1.0, 2.0, 3.0);
  component.centerOnOrigin();
  EXPECT_EQ(component.objectSample.translation, glm::dvec3(1.0, 2.0, 3.0));
}

TEST_F(Centring, SubComponentCentresOnItsOwnBox) {
  SampleSubComponent sub;
  sub.objectSample.addMesh("facet.stl", loadedMesh("facet.stl", sample::test::oneFacet()));
  sub.objectSample.scale = glm::dvec3(1.0);
  // The centre is ((-1 + 2) / 2, 3 / 2, 4 / 2) = (0.5, 1.5, 2), and the body moves by its
  // negative.
  sub.centerOnOrigin();
  // Facet box x [-1, 2], y [0, 3], z [0, 4].
  EXPECT_TRUE(near(sub.objectSample.translation, glm::dvec3(-0.5, -1.5, -2.0), 1e-6));
}

TEST_F(Centring, MeshCountAddsTheSubComponentsMeshes) {
  SampleComponent component;
  for (const char* key : {"a.stl", "b.stl"}) component.objectSample.addMesh(key, registry().addMesh(key));
  component.sampleSubComponents.resize(2);
  component.sampleSubComponents[0].objectSample.addMesh("c.stl", registry().addMesh("c.stl"));
  for (const char* key : {"d.stl", "e.stl", "f.stl"})
    component.sampleSubComponents[1].objectSample.addMesh(key, registry().addMesh(key));
  // 2 + 1 + 3 = 6. The three counts differ, so leaving out one part gives a distinct wrong total:
  // 4, 5 or 3. None of the meshes has been read, so counting does not depend on loaded geometry.
  EXPECT_EQ(component.getMeshCount(), 6);
}

}  // namespace
