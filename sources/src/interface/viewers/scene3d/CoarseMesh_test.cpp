// The grids of the stand-ins of a scene's meshes, chosen for the whole scene.

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "interface/viewers/scene3d/CoarseMesh.h"

namespace {

using scene3d::standInDivisions;

// A scene of copies of meshes: (triangles of a mesh, copies), and the grid
// each mesh's copies are given.
struct Scene {
  const char* name;
  std::vector<std::pair<vtkIdType, int>> meshes;
  std::vector<int> grids;
};

TEST(StandInDivisions, TheWholeSceneSetsTheGridOfEachMesh) {
  const Scene scenes[] = {
      {"a small scene", {{20480, 9}, {512, 9}}, {0, 0}},
      {"one large mesh", {{2000000, 1}}, {32}},
      {"twenty copies of the example's sphere", {{20480, 20}}, {32}},
      {"a hundred copies", {{20480, 100}}, {16}},
      {"a thousand copies", {{20480, 1000}}, {4}},
      {"five thousand small parts", {{512, 5000}}, {2}},
      // The large mesh's stand-in leaves the cylinder its whole share.
      {"a large mesh beside the example's cylinder", {{320000, 1}, {512, 1}}, {32, 0}},
      {"a thousand spheres and a large mesh", {{20480, 1000}, {2000000, 1}}, {4, 32}},
      {"a box among many meshes", {{20480, 1000}, {12, 1}}, {4, 0}},
  };
  for (const Scene& scene : scenes) {
    std::vector<vtkIdType> triangles;
    std::vector<std::size_t> firstOf;
    for (const auto& [meshTriangles, copies] : scene.meshes) {
      firstOf.push_back(triangles.size());
      triangles.insert(triangles.end(), static_cast<std::size_t>(copies), meshTriangles);
    }
    const std::vector<int> grids = standInDivisions(triangles);
    ASSERT_EQ(grids.size(), triangles.size()) << scene.name;
    double kept = 0.0;
    for (std::size_t m = 0; m < scene.meshes.size(); ++m) {
      EXPECT_EQ(grids[firstOf[m]], scene.grids[m]) << scene.name << ", mesh " << m;
      const int copies = scene.meshes[m].second;
      const int grid = grids[firstOf[m]];
      kept += copies * (grid > 0 ? 7.0 * grid * grid : static_cast<double>(scene.meshes[m].first));
    }
    // The stand-ins together: near the budget, never far beyond it.
    if (scene.grids.front() != 0) EXPECT_LE(kept, 1.25 * scene3d::kCoarseSceneTriangles) << scene.name;
  }
}

TEST(StandInDivisions, NothingStandsInForNothing) {
  EXPECT_TRUE(standInDivisions({}).empty());
  EXPECT_EQ(standInDivisions({0, 0}), (std::vector<int>{0, 0}));
}

}  // namespace
