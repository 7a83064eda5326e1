#include "Mesh.h"
#include "StlTestFiles_test.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <vtkCellArray.h>
#include <vtkIdList.h>

#include <boost/filesystem/operations.hpp>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// A mesh filled in memory: one point per entry, consecutive triangles.
void fill(Mesh& mesh, const std::vector<glm::vec4>& points) {
  mesh.points = points;
  for (uint32_t i = 0; i + 2 < points.size(); i += 3) mesh.triangles.push_back({i, i + 1, i + 2});
}

class ReadMesh : public ::testing::Test {
protected:
  void SetUp() override {
    path_ = kvr::test::writeMeshFile(dir_, "two.stl", kvr::test::binaryStl(kvr::test::twoFacets()));
    ASSERT_EQ(mesh_.read(path_), "");
  }
  kvr::test::TempDir dir_;
  std::string path_;
  Mesh mesh_;
};

TEST_F(ReadMesh, PolyDataHoldsEveryPointAndOneCellPerTriangle) {
  vtkPolyData* data = mesh_.polyData;
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->GetNumberOfPoints(), 6);
  ASSERT_EQ(data->GetNumberOfPolys(), 2);
  for (vtkIdType i = 0; i < 6; ++i) {
    double xyz[3];
    data->GetPoint(i, xyz);
    EXPECT_EQ(glm::vec4(xyz[0], xyz[1], xyz[2], 1.0), glm::vec4(mesh_.points[i]));
  }
  vtkNew<vtkIdList> ids;
  for (vtkIdType t = 0; t < 2; ++t) {
    data->GetPolys()->GetCellAtId(t, ids);
    ASSERT_EQ(ids->GetNumberOfIds(), 3);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(ids->GetId(k), vtkIdType(mesh_.triangles[t][k]));
  }
}

TEST_F(ReadMesh, CentroidIsTheMeanWithUnitW) {
  // Points of twoFacets(): x sum 3, y sum 3, z 0, over 6 points.
  const glm::vec4 c = mesh_.getCentroid();
  EXPECT_FLOAT_EQ(c.x, 0.5f);
  EXPECT_FLOAT_EQ(c.y, 0.5f);
  EXPECT_FLOAT_EQ(c.z, 0.0f);
  EXPECT_FLOAT_EQ(c.w, 1.0f);
  EXPECT_EQ(Mesh().getCentroid(), glm::vec4(0.0f));
}

// ---- Hash

// The fold written out on its own, to pin values that project data depends on.
uint64_t referenceFold(const std::vector<uint64_t>& values) {
  uint64_t s = 0;
  for (uint64_t v : values) s ^= v + 0x9e3779b9ull + (s << 6) + (s >> 2);
  return s;
}

TEST_F(ReadMesh, ReadUnlessLoadedKeepsALoadedMeshAndRetriesAFailedOne) {
  vtkPolyData* const first = mesh_.polyData;
  kvr::test::writeMeshFile(dir_, "two.stl", kvr::test::binaryStl({kvr::test::twoFacets().front()}));
  EXPECT_EQ(mesh_.readUnlessLoaded(path_), "");
  EXPECT_EQ(mesh_.triangles.size(), 2u);
  EXPECT_EQ(mesh_.polyData.Get(), first);

  Mesh failed;
  const std::string later = (dir_.path() / "later.stl").string();
  EXPECT_NE(failed.readUnlessLoaded(later), "");
  EXPECT_FALSE(failed.loaded);
  kvr::test::writeMeshFile(dir_, "later.stl", kvr::test::binaryStl(kvr::test::twoFacets()));
  EXPECT_EQ(failed.readUnlessLoaded(later), "");
  EXPECT_EQ(failed.triangles.size(), 2u);
}

// Readers that meet one unloaded mesh at once take turns: the first reads,
// the others find it loaded. Reading it twice would leave each caller its own
// poly data; reading it twice at once would mix the triangles.
TEST(MeshReadTurns, ConcurrentReadersReadOneMeshOnce) {
  kvr::test::TempDir dir;
  std::vector<kvr::test::Facet> facets;
  for (int i = 0; i < 5000; ++i) {
    const float x = float(i);
    facets.push_back({glm::vec3(x, 0, 0), glm::vec3(x + 1, 0, 0), glm::vec3(x, 1, 0)});
  }
  const std::string path = kvr::test::writeMeshFile(dir, "many.stl", kvr::test::binaryStl(facets));
  constexpr int readers = 6;
  for (int round = 0; round < 5; ++round) {
    Mesh mesh;
    std::vector<std::string> messages(readers);
    std::vector<vtkPolyData*> seen(readers);
    std::vector<std::thread> threads;
    for (int r = 0; r < readers; ++r)
      threads.emplace_back([&, r] {
        messages[r] = mesh.readUnlessLoaded(path);
        seen[r] = mesh.polyData.Get();
      });
    for (std::thread& t : threads) t.join();
    for (int r = 0; r < readers; ++r) {
      EXPECT_EQ(messages[r], "") << "reader " << r;
      EXPECT_EQ(seen[r], seen[0]) << "reader " << r << " read the mesh again";
    }
    ASSERT_TRUE(mesh.loaded);
    EXPECT_EQ(mesh.triangles.size(), facets.size());
    EXPECT_EQ(mesh.points.size(), 3 * facets.size());
  }
}

// Meshes read on several threads at once as the process's first VTK objects
// (ctest runs each test in a process of its own), as the scene editor reads
// the files of one choice: VTK's factory registry is made once. A second one,
// made by a thread that raced the first, would be lost, and the sanitizer
// build (SANITIZE=1) reports it as a leak at exit.
TEST(MeshReadTurns, MeshesReadAtOnceOnSeveralThreadsShareOneVtkRegistry) {
  kvr::test::TempDir dir;
  const std::string path = kvr::test::writeMeshFile(dir, "two.stl", kvr::test::binaryStl(kvr::test::twoFacets()));
  constexpr int readers = 8;
  std::vector<Mesh> meshes(readers);
  std::vector<std::string> messages(readers);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int r = 0; r < readers; ++r)
    threads.emplace_back([&, r] {
      ++ready;
      while (ready.load() < readers) std::this_thread::yield();
      messages[r] = meshes[r].read(path);
    });
  for (std::thread& t : threads) t.join();
  for (int r = 0; r < readers; ++r) {
    EXPECT_EQ(messages[r], "") << "reader " << r;
    ASSERT_TRUE(meshes[r].polyData) << "reader " << r;
    EXPECT_EQ(meshes[r].polyData->GetNumberOfCells(), 2) << "reader " << r;
  }
}

TEST(MeshHash, EmptyIsZeroAndNegativeCoordinatesUseTwosComplement) {
  EXPECT_EQ(Mesh().getHash(), 0u);
  Mesh mesh;
  mesh.points = {glm::vec4(-0.25f, 0.0f, 0.5f, 1.0f)};
  const uint64_t expected = referenceFold({~uint64_t(250000000) + 1, 0, 500000000, 1000000000});
  EXPECT_EQ(mesh.getHash(), expected);
  mesh.triangles = {{0, 0, 0}};
  EXPECT_EQ(mesh.getHash(), referenceFold({0, 0, 0, ~uint64_t(250000000) + 1, 0, 500000000, 1000000000}));
}

TEST(MeshHash, DependsOnGeometryAtNanometreResolutionAndOnOrder) {
  Mesh a, b;
  fill(a, {{1e-10f, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}});
  fill(b, {{3e-10f, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}});
  EXPECT_EQ(a.getHash(), b.getHash());  // both truncate to 0
  b.points[0].x = 2e-9f;
  EXPECT_NE(a.getHash(), b.getHash());
  b.points = a.points;
  std::swap(b.points[1], b.points[2]);
  EXPECT_NE(a.getHash(), b.getHash());
}

TEST_F(ReadMesh, HashIsStableAcrossReadsAndFileForms) {
  Mesh again, ascii;
  const std::string copy = dir_.file("copy.STL");
  boost::filesystem::copy_file(path_, copy);
  ASSERT_EQ(again.read(copy), "");
  EXPECT_EQ(again.getHash(), mesh_.getHash());
  const std::string text = kvr::test::writeMeshFile(dir_, "two_ascii.stl", kvr::test::asciiStl(kvr::test::twoFacets()));
  ASSERT_EQ(ascii.read(text), "");
  EXPECT_EQ(ascii.getHash(), mesh_.getHash());
}

TEST(MeshHash, HugeAndNanCoordinatesHashWithoutOverflow) {
  Mesh a, b;
  a.points = {glm::vec4(3e30f, -3e30f, std::numeric_limits<float>::quiet_NaN(), 1.0f)};
  b.points = {glm::vec4(1e20f, -1e20f, std::numeric_limits<float>::infinity(), 1.0f)};
  EXPECT_EQ(a.getHash(), b.getHash());
}

// ---- Bounds

struct BoundsCase {
  const char* name;
  glm::mat4 m;
  std::vector<float> expected;
};

class MeshBounds : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(MeshBounds, TransformsEveryPoint) {
  Mesh mesh;
  fill(mesh, {{1, 2, 3, 1}, {-1, 4, 0, 1}, {0, 0, 5, 1}});
  const std::vector<float> bounds = mesh.getBounds(GetParam().m);
  ASSERT_EQ(bounds.size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(std::fabs(bounds[i] - GetParam().expected[i]) < 1e-5f) << i;
}

glm::mat4 withLastRow(float w) {
  glm::mat4 m(1.0f);
  m[3][3] = w;  // column 3, row 3
  return m;
}

INSTANTIATE_TEST_SUITE_P(
    Mesh, MeshBounds,
    ::testing::Values(
        BoundsCase{"Identity", glm::mat4(1.0f), {-1, 1, 0, 4, 0, 5}},
        BoundsCase{"Translation", glm::translate(glm::mat4(1.0f), glm::vec3(10, -2, 0.5f)), {9, 11, -2, 2, 0.5f, 5.5f}},
        BoundsCase{"MirrorSwapsMinAndMax", glm::scale(glm::mat4(1.0f), glm::vec3(-1, 2, 1)), {-1, 1, 0, 8, 0, 5}},
        BoundsCase{"RotationAboutZ", glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0, 0, 1)),
                   {-4, 0, -1, 1, 0, 5}},
        // A last row other than (0, 0, 0, 1) is not divided out.
        BoundsCase{"NoPerspectiveDivision", withLastRow(2.0f), {-1, 1, 0, 4, 0, 5}}),
    [](const ::testing::TestParamInfo<BoundsCase>& info) { return std::string(info.param.name); });

TEST(MeshBoundsEdge, EmptyGivesZerosAndOnePointGivesEqualLimits) {
  EXPECT_EQ(Mesh().getBounds(glm::mat4(1.0f)), std::vector<float>(6, 0.0f));
  Mesh one;
  one.points = {glm::vec4(-3, 7, 2, 1)};
  EXPECT_EQ(one.getBounds(glm::mat4(1.0f)), (std::vector<float>{-3, -3, 7, 7, 2, 2}));
}

// The box a read leaves is that of the file's points; a failed read, or a
// mesh filled by hand, has none (a check then goes through the points).
TEST_F(ReadMesh, EachReadLeavesTheBoxOfItsPoints) {
  ASSERT_TRUE(mesh_.boundsAsRead());
  EXPECT_EQ(mesh_.boundsAsRead(), (std::array<float, 6>{0, 1, 0, 1, 0, 0}));
  kvr::test::writeMeshFile(dir_, "two.stl",
                           kvr::test::binaryStl({{glm::vec3(-2, 0, 1), glm::vec3(0, 3, 1), glm::vec3(0, 0, -4)}}));
  ASSERT_EQ(mesh_.read(path_), "");
  EXPECT_EQ(mesh_.boundsAsRead(), (std::array<float, 6>{-2, 0, 0, 3, -4, 1}));
  EXPECT_NE(mesh_.read((dir_.path() / "missing.stl").string()), "");
  EXPECT_FALSE(mesh_.boundsAsRead());
  Mesh byHand;
  fill(byHand, {{1, 2, 3, 1}, {-1, 4, 0, 1}, {0, 0, 5, 1}});
  EXPECT_FALSE(byHand.boundsAsRead());
}

}  // namespace
