/*
 * Checks the geometry objects on the host: constructor state, transforms, child lists, mesh
 * bounds, the cell lists of the regular octree, and the errors raised when a device copy cannot be
 * made. The mesh tests feed set_triangles first, because build_regular_octree works on the bounds
 * and vertices it stores. They then read the public arrays directly, going from a cell index
 * through cellCount and cellFirst into cellTriangles. Objects built with false stay on the host,
 * while those built with true try to upload at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numeric>

#include <glm/gtc/matrix_transform.hpp>

#include "common/core/Device.h"
#include "MCS/geometry/Meshed.h"

using namespace mcs;

TEST(GeometryObjects, ConstructorsSetTypeAndEmptyState) {
  // The second argument is the full size, so the local bounds are plus and minus half of it: 0.4
  // along z gives -0.2 to 0.2. The centre is kept apart and does not shift them.
  Aabb box(glm::vec3(0, 0, 0.1f), glm::vec3(0.2f, 0.2f, 0.4f), false);
  EXPECT_EQ(box.type, OBJECT_AABB);
  EXPECT_EQ(box.getLocalMin(), glm::vec3(-0.1f, -0.1f, -0.2f));
  EXPECT_EQ(box.getLocalMax(), glm::vec3(0.1f, 0.1f, 0.2f));
  EXPECT_EQ(box.centre, glm::vec3(0, 0, 0.1f));
  EXPECT_FALSE(box.isDetector);
  EXPECT_EQ(box.getNbChildren(), 0u);
  EXPECT_EQ(Obb(false).type, OBJECT_OBB);
  EXPECT_EQ(Sphere(false).radius, 0.0f);
  Meshed mesh(false);
  EXPECT_EQ(mesh.type, OBJECT_MESHED);
  EXPECT_EQ(mesh.octreeType, OCTREE_NONE);
  EXPECT_EQ(mesh.vertices, nullptr);
}

TEST(GeometryObjects, SetTransformStoresTheInverse) {
  Obb box(false);
  glm::mat3 m = glm::mat3(glm::rotate(glm::mat4(1.0f), 0.7f, glm::vec3(1, 2, 3)));
  // Scaling one column makes the matrix more than a rotation, so its transpose is no longer its
  // inverse and a shortcut by transposing would fail here.
  m[0] *= 2.5f;  // meshes carry their scale in the matrix
  box.setTransform(m);
  const glm::mat3 product = box.worldToLocal * box.localToWorld;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(product[i][j], i == j ? 1.0f : 0.0f, 1e-6f);
}

TEST(GeometryObjects, ChildrenKeepCallOrder) {
  BaseObject world(false);
  for (int index : {3, 1, 2}) world.addChild(index);
  ASSERT_EQ(world.getNbChildren(), 3u);
  EXPECT_EQ(world.getChildren()[0], 3);
  EXPECT_EQ(world.getChildren()[1], 1);
  EXPECT_EQ(world.getChildren()[2], 2);
  EXPECT_EQ(world.deviceChildren, nullptr);
}

TEST(GeometryObjects, SharedPointerToBaseReleasesAMesh) {
  // The engine holds every object as shared_ptr<BaseObject>.
  std::shared_ptr<BaseObject> object = std::make_shared<Meshed>(false);
  // The temporary pointer from the cast dies with this statement, leaving object as the sole owner
  // again.
  std::static_pointer_cast<Meshed>(object)->set_triangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  object->addChild(1);
  // A weak_ptr does not keep the mesh alive, so it can report whether reset destroyed it.
  const std::weak_ptr<BaseObject> watch = object;
  object.reset();
  EXPECT_TRUE(watch.expired());  // nothing else kept the mesh alive
}

TEST(MeshedObject, TrianglesSetTheLocalBounds) {
  Meshed mesh(false);
  // The bounds are taken per component, so the minimum (0, -1, -5) mixes coordinates of the first
  // and third vertices.
  mesh.set_triangles({{0, -1, 2}, {3, 0, 0}, {1, 4, -5}});
  EXPECT_EQ(mesh.nbVertices, 3u);
  EXPECT_EQ(mesh.getLocalMin(), glm::vec3(0, -1, -5));
  EXPECT_EQ(mesh.getLocalMax(), glm::vec3(3, 4, 2));
  // A second call replaces the earlier triangles, and the bounds must not keep their old values.
  mesh.set_triangles({});
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(mesh.nbVertices, 0u);
  EXPECT_EQ(mesh.getLocalMin(), glm::vec3(inf));
  EXPECT_EQ(mesh.getLocalMax(), glm::vec3(-inf));
}

TEST(MeshedObject, OctreeNeedsTriangles) {
  Meshed mesh(false);
  EXPECT_THROW(mesh.build_regular_octree(2, 2, 2), std::runtime_error);
  EXPECT_EQ(mesh.octreeType, OCTREE_NONE);
}

TEST(MeshedObject, OctreeListsATriangleInItsOnlyCell) {
  Meshed mesh(false);
  // Two triangles span the bounds [0, 2]^3; the first lies inside cell (1, 1, 1) only.
  mesh.set_triangles({{1.2f, 1.2f, 1.5f}, {1.8f, 1.2f, 1.5f}, {1.5f, 1.8f, 1.5f},
                      {0, 0, 0}, {2, 0, 0}, {0, 0, 2}});
  mesh.build_regular_octree(2, 2, 2);
  ASSERT_EQ(mesh.octreeType, OCTREE_REGULAR);
  EXPECT_EQ(mesh.cellSize[0], 1.0f);
  // The index is 1 + 2 * (1 + 2 * 1) = 7, the last of the eight cells.
  const uint32_t cell111 = 1 + 2 * (1 + 2 * 1);
  ASSERT_EQ(mesh.cellCount[cell111], 1u);
  EXPECT_EQ(mesh.cellTriangles[mesh.cellFirst[cell111]], 0u);
  // The second triangle lies in the plane y = 0: the four cells with y index 0.
  for (uint32_t z = 0; z < 2; ++z)
    for (uint32_t x = 0; x < 2; ++x) {
      // These are cells 0, 1, 4 and 5. Cell 5 meets the triangle only at the point (1, 0, 1) of
      // its hypotenuse, so contact alone must be enough to list it.
      const uint32_t cell = x + 2 * (0 + 2 * z);
      ASSERT_EQ(mesh.cellCount[cell], 1u);
      EXPECT_EQ(mesh.cellTriangles[mesh.cellFirst[cell]], 1u);
    }
  // One entry for the first triangle and four for the second give 5, so the list holds no unused
  // entries.
  const uint32_t total = std::accumulate(mesh.cellCount, mesh.cellCount + 8, 0u);
  EXPECT_EQ(total, mesh.nbCellTriangles);
  // Cells 2, 3 and 6 are empty. Their offset 0 is also a valid start, so a reader must look at
  // cellCount before using cellFirst.
  for (int c = 0; c < 8; ++c)
    if (mesh.cellCount[c] == 0) {
      EXPECT_EQ(mesh.cellFirst[c], 0u);
    }
}

TEST(MeshedObject, GpuCopyOfAnOctreeThatWasNeverBuiltFails) {
  Meshed mesh(false);
  // Setting the type by hand claims an octree while the cell arrays are still null.
  mesh.octreeType = OCTREE_REGULAR;
  EXPECT_THROW(mesh.getGPUcopy(), std::runtime_error);
  Meshed plain(false);
  EXPECT_NO_THROW(plain.getGPUcopy());  // no octree: nothing to copy
}

TEST(MeshedObject, GpuObjectWithoutDeviceFailsAndKeepsItsHostData) {
  // With a device present the uploads could succeed, so the expected exceptions hold only without
  // one.
  if (kvr::cudaDeviceCount() > 0) GTEST_SKIP() << "a device is present";
  Meshed mesh(true);
  EXPECT_THROW(mesh.set_triangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), std::runtime_error);
  EXPECT_EQ(mesh.deviceVertices, nullptr);
  BaseObject world(true);
  EXPECT_THROW(world.addChild(1), std::runtime_error);
  EXPECT_EQ(world.deviceChildren, nullptr);
}
