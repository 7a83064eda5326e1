/*
 * Prepares the folders that runs write to and works out the paths they use. createFolder first
 * tests the cases it can explain in words, then asks the system to create the folder and turns
 * what is left into a message, so a failure gives the path and one reason. The other two functions
 * only build paths and give them back.
 */
#include "runs/RunFiles.h"

#include "common/core/Errors.h"
#include "common/mesh/MeshManager.h"
#include "runs/ProjectFolders.h"
#include "world/DataFolder.h"
#include "world/World.h"

#include <boost/filesystem/operations.hpp>

#include <cerrno>

namespace fs = boost::filesystem;

namespace runs {

void createFolder(const std::string& folder, const std::string& what) {
  boost::system::error_code error;
  if (fs::is_directory(folder, error)) return;
  // Asked before exists(), which follows links and so answers false for a dangling one: the link
  // would otherwise go unnamed.
  const std::string link = brokenLink(folder);
  if (!link.empty()) KVR_THROW(std::runtime_error, what + " " + kvr::excerpt(folder) + ": " + link);
  if (fs::exists(folder, error))
    KVR_THROW(std::runtime_error, what + " " + kvr::excerpt(folder) + ": it is a file, not a folder");
  // Sets `error` afresh, so what the two queries above left in it does not reach the tests below.
  fs::create_directories(folder, error);
  if (error.value() == ELOOP)
    KVR_THROW(std::runtime_error, what + " " + kvr::excerpt(folder) +
                                      ": a link on its path leads back to itself (too many levels "
                                      "of symbolic links); remove the link, or point it at a folder");
  if (error.value() == ENOTDIR)
    KVR_THROW(std::runtime_error, what + " " + kvr::excerpt(folder) + ": " + error.message() +
                                      " (a file stands where one of its folders should be); move the file, or "
                                      "choose another folder");
  if (error) KVR_THROW(std::runtime_error, what + " " + kvr::excerpt(folder) + ": " + error.message());
}

std::string underFolder(const std::string& base, const std::string& path) {
  const fs::path p(path);
  return p.is_absolute() ? path : (fs::path(base) / p).string();
}

std::vector<fs::path> meshFiles(const World& world) {
  const fs::path data = projectDataFolder(world.projectDirectory);
  const fs::path builtIn =
      world.resourcesDirectory.empty() ? fs::path() : fs::path(world.resourcesDirectory) / "meshes";
  std::vector<fs::path> files;
  // An object may bring several files or none, and a mesh that two objects share is listed twice.
  const auto add = [&](const ObjectSample& object) {
    for (const auto& entry : object.meshes) files.push_back(resolveMeshPath(entry.first, data, builtIn));
  };
  for (const SampleComponent& component : world.sampleComponents) {
    add(component.objectSample);
    for (const SampleSubComponent& sub : component.sampleSubComponents) add(sub.objectSample);
  }
  return files;
}

}  // namespace runs
