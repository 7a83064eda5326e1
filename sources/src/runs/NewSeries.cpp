#include "runs/NewSeries.h"

#include "common/core/Log.h"
#include "common/image/MadeFrom.h"
#include "runs/RunFiles.h"
#include "runs/SeriesRecord.h"
#include "world/ResultFiles.h"
#include "world/World.h"

#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>

namespace fs = boost::filesystem;

namespace runs {

namespace {

bool isRealFolder(const std::string& folder) {
  struct stat status {};
  return !folder.empty() && ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isRegularFile(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A file made from a series, as a record of such a file may list it: of the
// names this system gives its files there, but no series image and no record
// (those only their own record, or the sweep, names).
bool isMadeFileName(const std::string& name, ResultKind kind) {
  return isResultFileName(name, kind) && !isSeriesImageName(name) && !endsWith(name, ".key");
}

// One folder of the project, with the names this system gives its files
// there, and what the sweep found so far.
class Sweep {
public:
  Sweep(const std::string& folder, ResultKind kind, StaleBeforeANewSeries& out, std::set<std::string>& seen)
      : here_(kvr::normalPath(folder)), kind_(kind), out_(out), seen_(seen) {}

  // The record at `path` when it is the user's own regular file and reads
  // as one; none otherwise, saying so when another user wrote it.
  std::optional<kvr::MadeFrom> ownRecord(const std::string& path) const {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    if (status.st_uid != ::geteuid()) {
      out_.kept.push_back(path + " was written by another user (user id " + std::to_string(status.st_uid) +
                          "): nothing it lists is deleted");
      return std::nullopt;
    }
    return kvr::readRecord(path);
  }

  // Whether `listed`, as the record at `record` names it, is the file to
  // delete: directly here, of a name of `names`, a regular file, the very
  // file the record says was made. The path as it lies here when it is.
  std::optional<std::string> vouched(const kvr::FileIdentity& listed, const std::string& record,
                                     bool (*names)(const std::string&, ResultKind)) const {
    const std::string path = kvr::normalPath(listed.path);
    if (fs::path(path).parent_path() != here_ || !isRegularFile(path)) return std::nullopt;
    const std::string name = fs::path(path).filename().string();
    if (!names(name, kind_)) {
      out_.kept.push_back(path + " stays: " + fs::path(record).filename().string() + " lists it, but " +
                          (isResultFileName(name, kind_) ? "such a record never stands for it"
                                                         : "it is no file this program writes"));
      return std::nullopt;
    }
    if (!kvr::sameFile(listed, kvr::FileIdentity::of(path))) {
      out_.kept.push_back(path + " stays: it has changed since " + fs::path(record).filename().string() +
                          " recorded it");
      return std::nullopt;
    }
    return path;
  }

  // Adds `path` to `list` once.
  void add(const std::string& path, std::vector<std::string>& list) {
    if (seen_.insert(path).second) list.push_back(path);
  }

  // What the records of made files here list: their made files, the
  // scatter images a merge was made from, then the records themselves; with
  // `from`, only those of records that name an input directly in that
  // folder, into `list` (a reconstruction folder holds results of any series).
  void madeFiles(const fs::path* from = nullptr) { madeFiles(from, out_.madeFromOldSeries); }
  void madeFiles(const fs::path* from, std::vector<std::string>& list) {
    boost::system::error_code error;
    std::vector<std::string> records;
    const std::string series = seriesRecordPath(here_.string());
    for (fs::directory_iterator it(here_, error), end; !error && it != end; it.increment(error)) {
      const std::string name = it->path().filename().string(), path = (here_ / name).string();
      if (endsWith(name, ".key") && path != series && isResultFileName(name, kind_)) records.push_back(path);
    }
    for (const std::string& record : records) {
      const std::optional<kvr::MadeFrom> made = ownRecord(record);
      if (!made || (from && !namesAnInputIn(*made, *from))) continue;
      const auto take = [&](const kvr::FileIdentity& file) {
        if (const std::optional<std::string> path = vouched(file, record, isMadeFileName)) add(*path, list);
      };
      for (const kvr::FileIdentity& file : made->outputs()) take(file);
      for (const kvr::MadeFrom::Input& in : made->inputList())
        if (in.kind == "scatter images") take(in.file);
      add(record, list);
    }
  }

  // The old series' images that `next` does not write again: those its
  // record vouches for, then the others of the series' names.
  void oldImages(const World& next) {
    const SeriesNames names = seriesNames(next, here_.string());
    std::set<std::string> rewritten;
    for (const auto* list : {&names.projections, &names.references, &names.darks})
      rewritten.insert(list->begin(), list->end());
    const std::string record = seriesRecordPath(here_.string());
    if (const std::optional<kvr::MadeFrom> old = ownRecord(record)) {
      for (const kvr::FileIdentity& image : old->outputs()) {
        const std::string path = kvr::normalPath(image.path);
        if (rewritten.count(path)) continue;
        // Changed ones are said so and never listed: a user's file took the name.
        if (const std::optional<std::string> vouchedFor = vouched(image, record, seriesImageOfKind))
          add(*vouchedFor, out_.oldImagesNotRewritten);
        else
          seen_.insert(path);
      }
    }
    boost::system::error_code error;
    for (fs::directory_iterator it(here_, error), end; !error && it != end; it.increment(error)) {
      const std::string path = (here_ / it->path().filename()).string();
      if (!isSeriesImageName(it->path().filename().string()) || !isRegularFile(path)) continue;
      if (rewritten.count(path))
        out_.rewrittenImages.push_back(path);
      else
        add(path, out_.unrecordedImages);
    }
    std::sort(out_.rewrittenImages.begin(), out_.rewrittenImages.end());
  }

private:
  static bool namesAnInputIn(const kvr::MadeFrom& made, const fs::path& folder) {
    for (const kvr::MadeFrom::Input& in : made.inputList())
      if (fs::path(kvr::normalPath(in.file.path)).parent_path() == folder) return true;
    return false;
  }

  static bool seriesImageOfKind(const std::string& name, ResultKind) { return isSeriesImageName(name); }

  const fs::path here_;
  const ResultKind kind_;
  StaleBeforeANewSeries& out_;
  std::set<std::string>& seen_;
};

// "proj_0002.tif, proj_0003.tif and 78 others".
std::string someNames(const std::vector<std::string>& paths) {
  std::string text;
  const std::size_t shown = std::min<std::size_t>(paths.size(), 3);
  for (std::size_t i = 0; i < shown; ++i)
    text += (i == 0 ? "" : ", ") + fs::path(paths[i]).filename().string();
  if (paths.size() > shown) text += " and " + std::to_string(paths.size() - shown) + " others";
  return text;
}

}  // namespace

std::vector<std::string> StaleBeforeANewSeries::files(bool withAsked) const {
  std::vector<std::string> all = madeFromOldSeries;
  all.insert(all.end(), oldImagesNotRewritten.begin(), oldImagesNotRewritten.end());
  if (withAsked) {
    all.insert(all.end(), unrecordedImages.begin(), unrecordedImages.end());
    all.insert(all.end(), reconstructions.begin(), reconstructions.end());
  }
  return all;
}

StaleBeforeANewSeries staleBeforeANewSeries(const World& next, const std::string& projectionsFolder) {
  StaleBeforeANewSeries out;
  std::set<std::string> seen;
  if (!isRealFolder(projectionsFolder)) return out;
  Sweep(projectionsFolder, ResultKind::Projections, out, seen).madeFiles();
  const std::string temporary = next.temporaryDirectory();
  if (isRealFolder(temporary)) Sweep(temporary, ResultKind::Temporary, out, seen).madeFiles();
  const std::string reconstructions = underFolder(next.projectDirectory, next.reconstructionDirectory);
  const fs::path images(kvr::normalPath(projectionsFolder));
  if (!next.reconstructionDirectory.empty() && isRealFolder(reconstructions))
    Sweep(reconstructions, ResultKind::Reconstructions, out, seen).madeFiles(&images, out.reconstructions);
  Sweep(projectionsFolder, ResultKind::Projections, out, seen).oldImages(next);
  return out;
}

std::vector<std::string> listStaleBeforeANewSeries(const World& next, const std::string& projectionsFolder,
                                                   SeriesRecorder& record, bool withAsked) {
  const StaleBeforeANewSeries stale = staleBeforeANewSeries(next, projectionsFolder);
  for (const std::string& note : stale.kept) KVR_LOG(warning) << note;
  if (!withAsked && !stale.unrecordedImages.empty())
    KVR_LOG(warning) << stale.unrecordedImages.size() << " image(s) in " << projectionsFolder
                     << " carry no record of the run that wrote them and stay ("
                     << someNames(stale.unrecordedImages)
                     << "): until they are deleted the folder holds images of more than one run";
  if (!stale.oldImagesNotRewritten.empty()) {
    try {
      record.begin();
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string("The previous series' images cannot be replaced, the run does not "
                                           "start: ") +
                               e.what());
    }
  }
  return stale.files(withAsked);
}

void removeStaleBeforeANewSeries(const World& next, const std::string& projectionsFolder, SeriesRecorder& record) {
  std::string failed;
  for (const std::string& file : listStaleBeforeANewSeries(next, projectionsFolder, record, false)) {
    boost::system::error_code error;
    fs::remove(file, error);
    if (error) failed += "\n\t" + file + ": " + error.message();
  }
  if (!failed.empty())
    throw std::runtime_error("The files made from the previous series could not all be deleted, the run does not "
                             "start:" +
                             failed);
}

}  // namespace runs
