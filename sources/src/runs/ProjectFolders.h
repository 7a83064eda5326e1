#pragma once
// The folders a project names (projections, reconstructions, "tmp" and the
// folder of its previews), resolved once, where the project names them, for
// every rule about the files in them: the listing, the records, the run's
// question, the clean-up and the locks.
//
// A link the user put at such a folder (the images kept on another disk) is
// honoured: the rules apply to the folder it leads to exactly as to a real
// folder. A link that leads nowhere, or back to itself, is refused, naming
// it. Inside those folders no link is ever followed for a removal
// (runs/Removal.h).

#include "world/ResultFiles.h"

#include <boost/filesystem/path.hpp>

#include <string>

class World;

namespace runs {

struct ProjectFolder {
  // As the project names it, absolute and lexically normal (kvr::normalPath):
  // the records written through it name their files so. Empty: no folder.
  std::string path;
  // The folder it leads to when a link stands at `path` (its canonical
  // path); `path` otherwise. A record written through the other name names
  // its files so.
  std::string leadsTo;

  // Whether `file` lies directly in this folder, by either name.
  bool holds(const boost::filesystem::path& file) const;
  // `name` in this folder, by the name the project gives it.
  std::string file(const std::string& name) const;
  // Whether there is a folder (a missing one holds nothing yet).
  bool exists() const;
};

// Made only by the named ways below, which say which folders a value holds;
// a folder a value does not hold is none (it holds no file).
class ProjectFolders {
public:
  ProjectFolder projections, reconstructions, temporary;
  // Where the previews are (world/PreviewFolder.h): the project folder, or
  // the cache folder that stands in for a read-only one.
  ProjectFolder previews;

  // The World's folders, each where resultFolder maps its kind (relative
  // ones below its project folder). Throws std::runtime_error naming a
  // folder whose link leads nowhere or back to itself (brokenLink), as the
  // others do.
  static ProjectFolders of(const World& world);
  // The same with a projections folder other than the World's (the console
  // program's output folder).
  static ProjectFolders of(const World& world, const std::string& projections);
  // The projections and reconstruction folders alone, taken at the moment
  // of an edit (what it would make stale there).
  static ProjectFolders ofResults(const std::string& projections, const std::string& reconstructions);
  // The projections folder alone: a run's own files there.
  static ProjectFolders projectionsIn(const std::string& folder);
  // The previews' folder alone.
  static ProjectFolders previewsIn(const std::string& folder);
  // One folder for every kind of result: a tab run without a project.
  static ProjectFolders allIn(const std::string& folder);

  // The folder that keeps results of that kind: the one resultFolder names.
  const ProjectFolder& of(ResultKind kind) const;

private:
  ProjectFolders() = default;
};

// `folder` as the project's rules see it; std::runtime_error naming it and
// what to do when a link there leads nowhere or back to itself.
ProjectFolder resolveFolder(const std::string& folder);

// Why a link at `folder` names no folder, and what to do, in words for the
// user ("it is a link to /mnt/disk/images, which does not exist; ..."); empty
// when no link stands there or it leads to a folder.
std::string brokenLink(const std::string& folder);

}  // namespace runs
