/*
 * Passes the folders of a run through its lock's name file in both directions: writesOf turns a
 * World's resolved folders into pairs of word and path, and removeWritesLeftBy maps each word back
 * to the result names kept there, so that RecordSweep can pick out the files of the dead run's
 * mark. Both go through kFolderWords, so a word changed there no longer matches name files already
 * on disk. Files are gathered over all the folders before one log line and one removal.
 */
#include "runs/LeftWrites.h"

#include "common/core/Log.h"
#include "common/core/UserMessage.h"
#include "runs/ProjectFolders.h"
#include "runs/Removal.h"

#include <utility>
#include <vector>

namespace runs {

namespace {

// The words of a name file's folders, each with the names kept there.
constexpr std::pair<const char*, ResultKind> kFolderWords[] = {
    {"projections", ResultKind::Projections},
    {"tmp", ResultKind::Temporary},
    {"reconstructions", ResultKind::Reconstructions},
};

// An unknown word gives nullopt, and the caller then skips that folder.
std::optional<ResultKind> kindOfWord(const std::string& word) {
  for (const auto& [known, kind] : kFolderWords)
    if (word == known) return kind;
  return std::nullopt;
}

std::string leftByText(const std::string& kind) {
  if (kind == kAcquisitionRun) return "an acquisition";
  if (kind == kReconstructionRun) return "a reconstruction";
  return "a run";
}

// "a/b, c/d and e/f".
std::string listed(const std::vector<std::string>& folders) {
  std::string text;
  // Three folders give "a, b and c"; testing i == 0 first keeps " and " away from a single one.
  for (std::size_t i = 0; i < folders.size(); ++i)
    text += (i == 0 ? "" : i + 1 == folders.size() ? " and " : ", ") + kvr::excerpt(folders[i]);
  return text;
}

}  // namespace

kvr::FolderLock::Writes writesOf(const World& world, const std::string& projections, const char* kind) {
  kvr::FolderLock::Writes writes{kind, {}};
  try {
    // If this throws, the kind is returned without folders, which removeWritesLeftBy answers by
    // resolving them itself.
    const ProjectFolders folders = ProjectFolders::of(world, projections);
    for (const auto& [word, names] : kFolderWords)
      if (!folders.of(names).path.empty()) writes.folders.emplace_back(word, folders.of(names).path);
  } catch (const std::exception& e) {
    KVR_LOG(debug) << "The run's lock names no folder it writes: " << e.what();
  }
  return writes;
}

void removeWritesLeftBy(const std::optional<kvr::FolderLock::Holder>& left, const World& world,
                        const std::string& projections) {
  // Without a mark nothing tells the dead run's files from those of other runs.
  if (!left || left->mark.empty()) return;
  const kvr::FolderLock::Writes written =
      left->writes.folders.empty() ? writesOf(world, projections, "") : left->writes;
  std::vector<std::string> kept, names, folders;
  std::vector<Vouched> unfinished;
  for (const auto& [word, path] : written.folders) {
    const std::optional<ResultKind> holds = kindOfWord(word);
    if (!holds) continue;
    // Caught per folder, so one that cannot be resolved does not keep the others from being swept.
    try {
      const ProjectFolder folder = resolveFolder(path);
      const std::vector<Vouched> here = RecordSweep(folder, *holds, folder, kept).writesOf(left->mark);
      if (!here.empty()) folders.push_back(folder.path);
      unfinished.insert(unfinished.end(), here.begin(), here.end());
    } catch (const std::exception& e) {
      kept.push_back("No unfinished write is looked for in " + kvr::excerpt(path) + ": " + e.what());
    }
  }
  for (const std::string& line : kept) KVR_LOG(info) << line;
  if (unfinished.empty()) return;
  for (const Vouched& file : unfinished) names.push_back(file.file);
  KVR_LOG(info) << "Deleting " << names.size() << " unfinished write(s) in " << listed(folders) << " ("
                << someNames(names) << ") that " << leftByText(left->writes.kind)
                << " killed outright left: the name file of its lock names the mark their names carry";
  removeVouched(unfinished);
}

}  // namespace runs
