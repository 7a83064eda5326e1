#include "runs/NewSeries.h"

#include "common/image/MadeFrom.h"
#include "runs/SeriesRecord.h"
#include "world/World.h"

#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>

#include <regex>
#include <set>

namespace fs = boost::filesystem;

namespace runs {

namespace {

// A folder of this project's, not a link to another one.
bool isRealFolder(const std::string& folder) {
  struct stat status {};
  return !folder.empty() && ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isRegularFile(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The records of files made from a series, by the names this system gives them.
const std::regex kDerivedRecords(
    R"((scatterMerge_\d+x\d+\.key)|(mean(Flat|Dark)_\d+x\d+\.raw\.key)|(processedProjs_\d+x\d+x\d+\.raw\.key))");

// Adds `path` when it lies directly in `folder` and is a file of its own.
void addIfInside(const std::string& path, const fs::path& folder, std::vector<std::string>& out,
                 std::set<std::string>& seen) {
  if (fs::path(path).parent_path() != folder || !isRegularFile(path) || !seen.insert(path).second) return;
  out.push_back(path);
}

// What the derived records of `folder` list there: their made files, the
// scatter images a merge was made from, then the records themselves.
void derivedFiles(const std::string& folder, std::vector<std::string>& out, std::set<std::string>& seen) {
  if (!isRealFolder(folder)) return;
  const fs::path here = fs::path(kvr::normalPath(folder));
  boost::system::error_code error;
  std::vector<std::string> records;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (std::regex_match(name, kDerivedRecords)) records.push_back((here / name).string());
  }
  for (const std::string& record : records) {
    if (!isRegularFile(record)) continue;
    if (const std::optional<kvr::MadeFrom> made = kvr::readRecord(record)) {
      for (const kvr::FileIdentity& file : made->outputs()) addIfInside(file.path, here, out, seen);
      for (const kvr::MadeFrom::Input& in : made->inputList())
        if (in.kind == "scatter images") addIfInside(in.file.path, here, out, seen);
    }
    addIfInside(record, here, out, seen);
  }
}

}  // namespace

std::vector<std::string> staleBeforeANewSeries(const World& next, const std::string& projectionsFolder) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  derivedFiles(projectionsFolder, out, seen);
  derivedFiles(next.temporaryDirectory(), out, seen);
  // The replaced series: what it wrote and the new run does not write over.
  if (!isRealFolder(projectionsFolder)) return out;
  const std::string record = seriesRecordPath(projectionsFolder);
  const std::optional<kvr::MadeFrom> old = isRegularFile(record) ? kvr::readRecord(record) : std::nullopt;
  if (!old) return out;
  const fs::path here = fs::path(kvr::normalPath(projectionsFolder));
  const SeriesNames names = seriesNames(next, here.string());
  std::set<std::string> rewritten;
  for (const auto* list : {&names.projections, &names.references, &names.darks})
    rewritten.insert(list->begin(), list->end());
  const std::size_t before = out.size();
  for (const kvr::FileIdentity& image : old->outputs())
    if (!rewritten.count(image.path)) addIfInside(image.path, here, out, seen);
  // A record whose images go no longer tells what is there. One whose images
  // all stay stands until the new run writes its first image.
  if (out.size() > before) addIfInside(kvr::normalPath(record), here, out, seen);
  return out;
}

std::vector<std::string> removeStaleBeforeANewSeries(const World& next, const std::string& projectionsFolder) {
  std::vector<std::string> failed;
  for (const std::string& file : staleBeforeANewSeries(next, projectionsFolder)) {
    boost::system::error_code error;
    fs::remove(file, error);
    if (error) failed.push_back(file + ": " + error.message());
  }
  return failed;
}

}  // namespace runs
