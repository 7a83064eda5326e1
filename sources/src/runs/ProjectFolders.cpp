/*
 * Turns folder names, taken from a World or handed in directly, into ProjectFolder values that
 * keep both the given name and the place a link there leads to. Every factory goes through
 * resolveFolder, which asks brokenLink first and throws when it gets a reason back, so a caller
 * receives a complete set or an exception. Folders a factory does not set keep empty names, for
 * which holds and exists answer false. No folder is created here.
 */
#include "runs/ProjectFolders.h"

#include "common/core/Errors.h"
#include "common/image/MadeFrom.h"
#include "runs/RunFiles.h"
#include "world/World.h"

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <stdexcept>

namespace fs = boost::filesystem;

namespace runs {

// Compares names only, so the file need not exist. Only the immediate parent counts:
// "/p/projections/sub/a.tif" is not held by "/p/projections".
bool ProjectFolder::holds(const fs::path& file) const {
  if (path.empty()) return false;
  const std::string parent = fs::path(kvr::normalPath(file)).parent_path().string();
  return parent == path || parent == leadsTo;
}

std::string ProjectFolder::file(const std::string& name) const { return (fs::path(path) / name).string(); }

bool ProjectFolder::exists() const {
  // With an error code, a path that cannot be examined counts as no folder instead of throwing.
  boost::system::error_code error;
  return !path.empty() && fs::is_directory(path, error);
}

std::string brokenLink(const std::string& folder) {
  boost::system::error_code error;
  // symlink_status looks at the link itself, where status below follows it. A folder that is
  // simply missing is no link, so it is not reported as broken.
  if (!fs::is_symlink(fs::symlink_status(folder, error))) return std::string();
  const fs::file_status target = fs::status(folder, error);
  // Must come before read_symlink, which overwrites `error`.
  if (error.value() == ELOOP)
    return "it is a link that leads back to itself (too many levels of symbolic links); remove the link, or point "
           "it at a folder";
  if (fs::is_directory(target)) return std::string();
  fs::path named = fs::read_symlink(folder, error);
  // A relative link counts from the folder it stands in, not from the working directory:
  // "disk/images" at /p/projections is named as /p/disk/images.
  if (named.is_relative()) named = fs::path(folder).parent_path() / named;
  if (!fs::exists(target))
    return "it is a link to " + kvr::excerpt(named.string()) +
           ", which does not exist; create that folder, or remove the link and the run creates the folder";
  return "it is a link to " + kvr::excerpt(named.string()) +
         ", which is not a folder; remove the link, or point it at a folder";
}

ProjectFolder resolveFolder(const std::string& folder) {
  ProjectFolder resolved;
  if (folder.empty()) return resolved;
  resolved.path = resolved.leadsTo = kvr::normalPath(folder);
  const std::string broken = brokenLink(resolved.path);
  if (!broken.empty())
    KVR_THROW(std::runtime_error, "The folder " + kvr::excerpt(resolved.path) + " cannot be used: " + broken);
  boost::system::error_code error;
  if (fs::is_symlink(fs::symlink_status(resolved.path, error))) {
    // Follows chains of links down to the real folder; brokenLink has already refused targets that
    // are no folder, so an error here is some other failure.
    const fs::path target = fs::canonical(resolved.path, error);
    if (error)
      KVR_THROW(std::runtime_error,
                "The folder " + kvr::excerpt(resolved.path) + " cannot be used: " + error.message());
    resolved.leadsTo = target.string();
  }
  return resolved;
}

ProjectFolders ProjectFolders::of(const World& world) {
  return of(world, resultFolder(world, ResultKind::Projections));
}

ProjectFolders ProjectFolders::of(const World& world, const std::string& projections) {
  const std::string& project = world.projectDirectory;
  // A folder the World names relative to nothing lies below the project folder.
  const auto below = [&project](const std::string& folder) {
    // An empty name must stay empty, so that resolveFolder makes it "no folder".
    return folder.empty() ? folder : underFolder(project, folder);
  };
  ProjectFolders folders;
  folders.projections = resolveFolder(below(projections));
  folders.reconstructions = resolveFolder(below(resultFolder(world, ResultKind::Reconstructions)));
  folders.temporary = resolveFolder(below(resultFolder(world, ResultKind::Temporary)));
  folders.previews = resolveFolder(below(resultFolder(world, ResultKind::Preview)));
  return folders;
}

ProjectFolders ProjectFolders::ofResults(const std::string& projections, const std::string& reconstructions) {
  ProjectFolders folders;
  folders.projections = resolveFolder(projections);
  folders.reconstructions = resolveFolder(reconstructions);
  return folders;
}

ProjectFolders ProjectFolders::projectionsIn(const std::string& folder) {
  ProjectFolders folders;
  folders.projections = resolveFolder(folder);
  return folders;
}

ProjectFolders ProjectFolders::previewsIn(const std::string& folder) {
  ProjectFolders folders;
  folders.previews = resolveFolder(folder);
  return folders;
}

ProjectFolders ProjectFolders::allIn(const std::string& folder) {
  ProjectFolders folders;
  folders.projections = folders.reconstructions = folders.temporary = folders.previews = resolveFolder(folder);
  return folders;
}

// Scatter images share the projections folder. Temporary leaves the switch for the final return,
// so every path returns a reference into this object, valid only as long as it lives.
const ProjectFolder& ProjectFolders::of(ResultKind kind) const {
  switch (kind) {
    case ResultKind::Projections:
    case ResultKind::Scatter:
      return projections;
    case ResultKind::Reconstructions:
      return reconstructions;
    case ResultKind::Preview:
      return previews;
    case ResultKind::Temporary:
      break;
  }
  return temporary;
}

}  // namespace runs
