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
    unbound().bin2parent = false;
  }
  SampleSubComponent& bound() { return component.sampleSubComponents[0]; }
  SampleSubComponent& unbound() { return component.sampleSubComponents[1]; }

  SampleComponent component;
};

bool near(const glm::dvec3& a, const glm::dvec3& b, double tolerance) { return glm::length(a - b) < tolerance; }

TEST_F(BoundBodies, TranslationSetterCarriesBoundBodiesOnly) {
  component.objectSample.translation.x = 2.0;
  bound().objectSample.translation.x = 3.0;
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
  EXPECT_TRUE(near(bound().objectSample.translation, glm::dvec3(0.0, 1.0, 0.0), 1e-6));
  EXPECT_TRUE(near(bound().objectSample.rotation, glm::dvec3(0.0, 0.0, pi / 2), 1e-6));
  EXPECT_TRUE(near(bound().objectSample.scale, glm::dvec3(1.0), 1e-6));
  EXPECT_EQ(unbound().objectSample.translation, glm::dvec3(1.0, 0.0, 0.0));
  EXPECT_EQ(unbound().objectSample.rotation, glm::dvec3(0.0));
}

TEST_F(BoundBodies, DoublingXScaleDoublesBoundPositionAndScale) {
  bound().objectSample.translation = glm::dvec3(1.0, 2.0, 0.0);
  component.setScaleX(2.0);
  EXPECT_TRUE(near(bound().objectSample.translation, glm::dvec3(2.0, 2.0, 0.0), 1e-6));
  EXPECT_TRUE(near(bound().objectSample.scale, glm::dvec3(2.0, 1.0, 1.0), 1e-6));
  EXPECT_EQ(unbound().objectSample.scale, glm::dvec3(1.0));
}

TEST_F(BoundBodies, BoundBodyKeepsItsPoseRelativeToTheComponent) {
  component.objectSample.translation = glm::dvec3(0.2, -0.1, 0.3);
  bound().objectSample.rotation = glm::dvec3(0.3, 0.2, 0.1);
  const glm::dmat4 relative = glm::inverse(component.objectSample.getTransform()) * bound().objectSample.getTransform();
  component.setRotationX(0.7);
  component.setRotationY(-0.4);
  component.setScale(3.0);
  component.rescale(1.5);  // divides: 2 on each axis
  component.rescale(-2.0);  // multiplies by 2: 4 on each axis
  EXPECT_TRUE(near(component.objectSample.scale, glm::dvec3(4.0), 1e-12));
  const glm::dmat4 after = glm::inverse(component.objectSample.getTransform()) * bound().objectSample.getTransform();
  for (int c = 0; c < 4; ++c) EXPECT_TRUE(glm::length(after[c] - relative[c]) < 1e-5) << c;
}

TEST_F(BoundBodies, FlattenedComponentLeavesBoundBodiesFinite) {
  component.setScaleY(0.0);
  EXPECT_TRUE(near(bound().objectSample.translation, glm::dvec3(1.0, 0.0, 0.0), 1e-6));
  EXPECT_TRUE(near(bound().objectSample.scale, glm::dvec3(1.0, 0.0, 1.0), 1e-6));
  component.setRotationZ(1.0);  // no inverse of the flattened pose: bound bodies stay
  EXPECT_TRUE(near(bound().objectSample.translation, glm::dvec3(1.0, 0.0, 0.0), 1e-6));
  EXPECT_EQ(component.objectSample.rotation.z, 1.0);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(bound().objectSample.rotation[i]));
}

TEST_F(BoundBodies, TranslateMovesComponentAndBoundBodies) {
  component.translate(1.0, 2.0, 3.0);
  EXPECT_EQ(component.objectSample.translation, glm::dvec3(1.0, 2.0, 3.0));
  EXPECT_EQ(bound().objectSample.translation, glm::dvec3(2.0, 2.0, 3.0));
  EXPECT_EQ(unbound().objectSample.translation, glm::dvec3(1.0, 0.0, 0.0));
  unbound().translate(0.0, 0.0, -1.0);
  EXPECT_EQ(unbound().objectSample.translation, glm::dvec3(1.0, 0.0, -1.0));
}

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
  EXPECT_TRUE(near(component.objectSample.translation, glm::dvec3(-1.0, -1.0, 0.0), 1e-6));
  EXPECT_TRUE(near(component.sampleSubComponents[0].objectSample.translation, glm::dvec3(-6.0, -1.0, 0.0), 1e-6));
  EXPECT_EQ(component.sampleSubComponents[1].objectSample.translation, glm::dvec3(0.0));
}

TEST_F(Centring, NothingMovesWithoutLoadedMeshes) {
  SampleComponent component;
  component.objectSample.addMesh("pending.stl", registry().addMesh("pending.stl"));
  component.objectSample.translation = glm::dvec3(1.0, 2.0, 3.0);
  component.centerOnOrigin();
  EXPECT_EQ(component.objectSample.translation, glm::dvec3(1.0, 2.0, 3.0));
}

TEST_F(Centring, SubComponentCentresOnItsOwnBox) {
  SampleSubComponent sub;
  sub.objectSample.addMesh("facet.stl", loadedMesh("facet.stl", sample::test::oneFacet()));
  sub.objectSample.scale = glm::dvec3(1.0);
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
  EXPECT_EQ(component.getMeshCount(), 6);
}

}  // namespace
