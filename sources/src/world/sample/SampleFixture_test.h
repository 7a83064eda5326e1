#pragma once
// Points the process-wide mesh registry at fresh project-data and built-in
// folders and writes small STL files into them.

#include "common/mesh/MeshManager.h"
#include "common/mesh/StlTestFiles_test.h"
#include "common/testsupport/TempDir.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sample::test {

// A unit square in z = 0 (two facets) and a single facet reaching (2, 3, 4).
inline std::vector<kvr::test::Facet> squareFacets() { return kvr::test::twoFacets(); }
inline std::vector<kvr::test::Facet> oneFacet() {
  return {kvr::test::Facet{glm::vec3(-1, 0, 0), glm::vec3(2, 3, 0), glm::vec3(0, 0, 4)}};
}

class MeshFolders : public ::testing::Test {
protected:
  void SetUp() override {
    boost::filesystem::create_directories(data());
    boost::filesystem::create_directories(builtIn());
    registry().reset(data(), builtIn());
  }
  void TearDown() override { registry().reset({}, {}); }

  static MeshManager& registry() { return MeshManager::getInstance(); }
  boost::filesystem::path data() const { return dir_.path() / "project" / "data"; }
  boost::filesystem::path builtIn() const { return dir_.path() / "resources" / "meshes"; }
  boost::filesystem::path other() const { return dir_.path(); }

  static void writeStl(const boost::filesystem::path& file, const std::vector<kvr::test::Facet>& facets) {
    boost::filesystem::create_directories(file.parent_path());
    kvr::test::writeFile(file.string(), kvr::test::binaryStl(facets));
  }
  // A registered mesh read from a file written for it, as the editors leave it.
  std::shared_ptr<Mesh> loadedMesh(const std::string& key, const std::vector<kvr::test::Facet>& facets) const {
    writeStl(data() / key, facets);
    const std::shared_ptr<Mesh> mesh = registry().addMesh(key);
    EXPECT_EQ(mesh->read(data() / key), "");
    return mesh;
  }

  kvr::test::TempDir dir_;
};

}  // namespace sample::test
