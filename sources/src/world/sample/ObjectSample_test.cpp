/*
 * Exercises a single sample body: its map of meshes by path, its loading state, bounding box,
 * centroid and hash. A test starts from a default object without meshes, fills it through addMesh
 * and compares the results with values worked out by hand. Meshes from loadedMesh have their
 * facets at once, while those taken straight from the registry stay pending, and mixing the two
 * shows what a pending mesh does to the whole. Tests that look for debug text raise the log level
 * before they open the capture and before the call that writes the text.
 */
#include "ObjectSample.h"

#include "common/core/Log.h"
#include "SampleFixture_test.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace {

using sample::test::MeshFolders;

// Gives these tests a suite name of their own on top of the shared fixture, which supplies
// registry() and loadedMesh().
class ObjectMeshes : public MeshFolders {};

TEST_F(ObjectMeshes, AddingAPresentPathOrRemovingAnAbsentOneFailsAndKeepsTheMap) {
  ObjectSample object;
  const auto mesh = registry().addMesh("a.stl");
  object.addMesh("a.stl", mesh);
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);  // where the stacks go
  kvr::log::CaptureSink capture;
  try {
    // A second, different Mesh under the same path, so that the pointer comparison below can tell
    // a refused add from a replacement.
    object.addMesh("a.stl", std::make_shared<Mesh>());
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Mesh with file path a.stl already exist");
  }
  EXPECT_EQ(object.meshes.at("a.stl"), mesh);
  try {
    object.removeMesh("b.stl");
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Mesh with file path b.stl does not exist");
  }
  // The capture has been open since before both failing calls, so this shows that a stack was
  // logged, not which of the two logged it.
  EXPECT_TRUE(capture.contains("Associated stack : "));
  EXPECT_EQ(object.meshes.size(), 1u);
  object.removeMesh("a.stl");
  EXPECT_FALSE(object.hasMesh("a.stl"));
}

TEST_F(ObjectMeshes, LoadedOnlyWhenEveryMeshIs) {
  ObjectSample object;
  // With no meshes there is nothing to wait for, so an empty object counts as loaded.
  EXPECT_TRUE(object.isLoaded());
  object.addMesh("square.stl", loadedMesh("square.stl", sample::test::squareFacets()));
  EXPECT_TRUE(object.isLoaded());
  object.addMesh("pending.stl", registry().addMesh("pending.stl"));
  EXPECT_FALSE(object.isLoaded());
}

// Files on their way to the object: it is loading, and so are the copies of
// it (undo states, a run's World), until every hand-over has let go.
TEST_F(ObjectMeshes, AHandOverUnderWayCountsAsLoadingForTheObjectAndItsCopies) {
  ObjectSample object;
  object.addMesh("square.stl", loadedMesh("square.stl", sample::test::squareFacets()));
  // One copy is taken before the first hold and one while both are held. Both must follow the
  // object, so the hold count has to be shared between copies rather than copied as a number.
  const ObjectSample before = object;
  std::shared_ptr<void> first = object.holdLoading();
  std::shared_ptr<void> second = object.holdLoading();
  const ObjectSample after = object;
  const ObjectSample* all[] = {&object, &before, &after};
  for (const ObjectSample* o : all) EXPECT_FALSE(o->isLoaded());
  first.reset();
  EXPECT_FALSE(object.isLoaded()) << "one hand-over is still under way";
  second.reset();
  for (const ObjectSample* o : all) EXPECT_TRUE(o->isLoaded());
}

TEST_F(ObjectMeshes, CopiesShareTheMeshes) {
  ObjectSample object;
  object.addMesh("square.stl", loadedMesh("square.stl", sample::test::squareFacets()));
  const ObjectSample copy = object;
  // Comparing shared pointers compares addresses: the copy holds the same Mesh, not an equal one.
  EXPECT_EQ(copy.meshes.at("square.stl"), object.meshes.at("square.stl"));
}

TEST_F(ObjectMeshes, BoxIsZeroWithoutMeshesAndEmptyWhenNoneIsLoaded) {
  ObjectSample object;
  EXPECT_EQ(object.getBoundingBox(), std::vector<double>(6, 0.0));
  object.addMesh("pending.stl", registry().addMesh("pending.stl"));
  // The box lists minimum and maximum axis by axis. With no loaded point to narrow it, each
  // minimum stays at DBL_MAX and each maximum at -DBL_MAX, which marks the box as empty.
  EXPECT_EQ(object.getBoundingBox(), (std::vector<double>{DBL_MAX, -DBL_MAX, DBL_MAX, -DBL_MAX, DBL_MAX, -DBL_MAX}));
  // Even for the empty box the centre is usable: the midpoint of DBL_MAX and -DBL_MAX is 0.
  EXPECT_EQ(object.getCenter(), std::vector<double>(3, 0.0));
}

TEST_F(ObjectMeshes, BoxCoversTheLoadedMeshesAfterThePose) {
  ObjectSample object;
  object.addMesh("square.stl", loadedMesh("square.stl", sample::test::squareFacets()));
  object.addMesh("facet.stl", loadedMesh("facet.stl", sample::test::oneFacet()));
  // A mesh still pending has no points to give and must leave the box of the other two as it is.
  object.addMesh("pending.stl", registry().addMesh("pending.stl"));
  object.scale = glm::dvec3(2.0);
  object.translation = glm::dvec3(10.0, 0.0, -1.0);
  // Mesh extent x [-1, 2], y [0, 3], z [0, 4]; doubled, then moved.
  const std::vector<double> expected{8.0, 14.0, 0.0, 6.0, -1.0, 7.0};
  // The scale comes before the translation: x runs from -1 * 2 + 10 = 8 to 2 * 2 + 10 = 14, and z
  // from 0 * 2 - 1 = -1 to 4 * 2 - 1 = 7.
  const std::vector<double> box = object.getBoundingBox();
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(std::abs(box[i] - expected[i]) < 1e-5) << i;
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);
  kvr::log::CaptureSink capture;
  const std::vector<double> centre = object.getCenter();
  // The six values follow one another without separators.
  EXPECT_TRUE(capture.contains("bbox 81406-17"));
  // Midpoints of the posed box: (8 + 14) / 2 = 11, (0 + 6) / 2 = 3 and (-1 + 7) / 2 = 3.
  EXPECT_TRUE(std::abs(centre[0] - 11.0) < 1e-5 && std::abs(centre[1] - 3.0) < 1e-5 && std::abs(centre[2] - 3.0) < 1e-5);
}

TEST_F(ObjectMeshes, CentroidWeighsMeshesByTheirPoints) {
  ObjectSample object;
  EXPECT_EQ(object.getCentroid(false), std::vector<double>(3, 0.0));
  object.addMesh("square.stl", loadedMesh("square.stl", sample::test::squareFacets()));
  object.addMesh("facet.stl", loadedMesh("facet.stl", sample::test::oneFacet()));
  // Six square points summing to (3, 3, 0), three facet points summing to (1, 3, 4).
  const std::vector<double> c = object.getCentroid(false);
  // All nine points weigh the same, so x is (3 + 1) / 9. Averaging the two meshes' own centroids
  // would give (1/2 + 1/3) / 2, about 0.417, instead of 0.444.
  EXPECT_TRUE(std::abs(c[0] - 4.0 / 9) < 1e-6 && std::abs(c[1] - 6.0 / 9) < 1e-6 && std::abs(c[2] - 4.0 / 9) < 1e-6);
  object.translation = glm::dvec3(1.0, 0.0, 0.0);
  // With a scale of 1, the translation alone separates the posed centroid from the one before.
  object.scale = glm::dvec3(1.0);
  EXPECT_TRUE(std::abs(object.getCentroid(true)[0] - (1.0 + 4.0 / 9)) < 1e-6);
}

TEST_F(ObjectMeshes, HashFollowsPoseDensityAndMeshesButNotIdentityOrColour) {
  ObjectSample object;
  object.addMesh("square.stl", loadedMesh("square.stl", sample::test::squareFacets()));
  ObjectSample twin = object;
  twin.uuid = object.uuid + 1;
  twin.color = glm::vec4(1.0f);
  twin.visible = false;
  EXPECT_EQ(twin.hash(), object.hash());
  // -0.0 equals 0.0 but has other bits, so a hash over the raw bytes would tell two equal poses
  // apart.
  twin.rotation.z = -0.0;
  EXPECT_EQ(twin.hash(), object.hash());
  // The twin still differs in uuid, colour and visibility, which were just shown not to count, so
  // the new hash comes from the rotation.
  twin.rotation.z = 0.1;
  EXPECT_NE(twin.hash(), object.hash());
  ObjectSample denser = object;
  denser.density = 1.0;
  EXPECT_NE(denser.hash(), object.hash());
  ObjectSample moreMeshes = object;
  // The copy shares the meshes but has its own map; adding to it must leave the original's hash
  // alone.
  moreMeshes.addMesh("facet.stl", loadedMesh("facet.stl", sample::test::oneFacet()));
  EXPECT_NE(moreMeshes.hash(), object.hash());
}

}  // namespace
