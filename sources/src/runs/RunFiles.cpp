#include "runs/RunFiles.h"

#include "common/core/Errors.h"
#include "common/mesh/MeshManager.h"
#include "world/World.h"

#include <boost/filesystem/operations.hpp>

#include <cerrno>

namespace fs = boost::filesystem;

namespace runs {

namespace {

// A link at the folder's name that names no folder: where it leads, and what
// to do, for a system that would only say "File exists". Empty for anything
// else.
std::string brokenLink(const std::string& folder) {
  boost::system::error_code error;
  if (!fs::is_symlink(fs::symlink_status(folder, error))) return std::string();
  const fs::file_status target = fs::status(folder, error);
  if (error.value() == ELOOP)
    return "it is a link that leads back to itself (too many levels of symbolic links); remove the link, or point "
           "it at a folder";
  if (!fs::exists(target)) {
    fs::path named = fs::read_symlink(folder, error);
    if (named.is_relative()) named = fs::path(folder).parent_path() / named;
    return "it is a link to " + named.string() +
           ", which does not exist; create that folder, or remove the link and the run creates the folder";
  }
  return std::string();
}

}  // namespace

void createFolder(const std::string& folder, const std::string& what) {
  boost::system::error_code error;
  if (fs::is_directory(folder, error)) return;
  const std::string link = brokenLink(folder);
  if (!link.empty()) KVR_THROW(std::runtime_error, what + " " + folder + ": " + link);
  if (fs::exists(folder, error)) KVR_THROW(std::runtime_error, what + " " + folder + ": it is a file, not a folder");
  fs::create_directories(folder, error);
  if (error.value() == ELOOP)
    KVR_THROW(std::runtime_error, what + " " + folder + ": a link on its path leads back to itself (too many levels "
                                                       "of symbolic links); remove the link, or point it at a folder");
  if (error.value() == ENOTDIR)
    KVR_THROW(std::runtime_error, what + " " + folder + ": " + error.message() +
                                      " (a file stands where one of its folders should be); move the file, or "
                                      "choose another folder");
  if (error) KVR_THROW(std::runtime_error, what + " " + folder + ": " + error.message());
}

std::string underFolder(const std::string& base, const std::string& path) {
  const fs::path p(path);
  return p.is_absolute() ? path : (fs::path(base) / p).string();
}

std::vector<fs::path> meshFiles(const World& world) {
  const fs::path data = world.projectDirectory.empty() ? fs::path() : fs::path(world.projectDirectory) / "data";
  const fs::path builtIn =
      world.resourcesDirectory.empty() ? fs::path() : fs::path(world.resourcesDirectory) / "meshes";
  std::vector<fs::path> files;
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
