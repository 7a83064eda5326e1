#pragma once
// A small copy of the bundled example (a 64 x 48 detector of large pixels,
// two reference and one dark image), so that a run takes a moment: the
// project the programs' tests run as a user would.

#include "common/mesh/MeshManager.h"
#include "common/testsupport/TempDir.h"
#include "world/elements/PeriodicTable.h"
#include "world/World.h"

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <functional>
#include <string>

namespace runs::test {

// The project "small.vexa" in `folder` (which must exist), its meshes in the
// folder's "data". With averagedFrames > 1 each image is the mean of that many
// frames; `edit` changes the World before it is written.
inline std::string smallProjectIn(const boost::filesystem::path& folder, int n, int averagedFrames = 1,
                                  const std::function<void(World&)>& edit = nullptr) {
  namespace fs = boost::filesystem;
  const fs::path from = fs::path(PELORIX_RESOURCES_DIR) / "examples" / "water_sphere_cone";
  fs::create_directories(folder / "data");
  for (const char* mesh : {"sphere_d1mm.stl", "cylinder_1mm.stl"})
    fs::copy_file(from / "data" / mesh, folder / "data" / mesh);
  if (!PeriodicTable::getInstance(false).isLoaded()) PeriodicTable::getInstance(false).load(PELORIX_RESOURCES_DIR);
  MeshManager::getInstance().reset(folder / "data", fs::path(PELORIX_RESOURCES_DIR) / "meshes");
  World w;
  w.setPaths(PELORIX_RESOURCES_DIR, folder.string());
  w.readProjectFile((from / "water_sphere_cone.vexa").string());
  w.width = 64;
  w.height = 48;
  w.detector.screen.pixelSize_X = w.detector.screen.pixelSize_Y = 600e-6;
  w.exposureTime = 0.03;  // larger pixels, the same counts
  w.n = n;
  w.Nrefs = 2;
  w.Ndarks = 1;
  w.components = 2;
  if (averagedFrames > 1) {
    w.accumulation = averagedFrames;
    w.averageAccumulation = true;
  }
  if (edit) edit(w);
  const std::string path = (folder / "small.vexa").string();
  w.saveProjectFile(path);
  return path;
}

inline std::string smallProject(const kvr::test::TempDir& dir, int n, int averagedFrames = 1,
                                const std::function<void(World&)>& edit = nullptr) {
  return smallProjectIn(dir.path(), n, averagedFrames, edit);
}

}  // namespace runs::test
