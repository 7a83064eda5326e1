#include "runs/NewSeries.h"

#include "common/core/Log.h"
#include "common/core/UserMessage.h"
#include "renderer/RenderNames.h"
#include "runs/SeriesRecord.h"
#include "world/World.h"

#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

namespace fs = boost::filesystem;

namespace runs {

namespace {

// Adds to `list` the files of `more` not listed yet.
void addOnce(std::vector<Vouched>& list, const std::vector<Vouched>& more, std::set<std::string>& seen) {
  for (const Vouched& file : more)
    if (seen.insert(file.file).second) list.push_back(file);
}

// The old series' images that the plan does not write again (those its
// record vouches for), and the images of the series' names besides, each as
// the new run writes over it or not; then every other name on the plan
// that holds a file: the records' own, the Monte Carlo and merged images a
// record vouches for going before the run, any other file being the
// user's. The old series' band images all go before the run: a run of
// other bands writes fewer, and one that saves none, none.
void sortOldImages(const RunPlan& plan, const RecordSweep& sweep, StaleBeforeANewSeries& out, std::set<std::string>& seen) {
  const ProjectFolder& folder = plan.folders().projections;
  std::set<std::string> recorded;
  for (const Vouched& image : sweep.seriesImages(&out.oldRunUnfinished)) {
    recorded.insert(image.file);
    if (image.kind == MadeKind::Record) {
      out.oldRecord.push_back(image);
      continue;
    }
    const bool seriesImage = image.kind == MadeKind::SeriesImages || image.kind == MadeKind::ReplacedImages;
    if (seriesImage && plan.has(image.file))
      out.rewrittenImages.push_back(image);
    else
      addOnce(out.oldImagesNotRewritten, {image}, seen);
  }
  for (const Vouched& made : out.madeFromOldSeries) recorded.insert(made.file);
  boost::system::error_code error;
  std::vector<std::string> present;
  for (fs::directory_iterator it(folder.path, error), end; !error && it != end; it.increment(error)) {
    const std::string path = folder.file(it->path().filename().string());
    if (isSeriesRunImageName(it->path().filename().string()) && !plan.has(path) && isPlainFile(path))
      present.push_back(path);
  }
  for (const std::string& file : plan.namesTaken())
    if (isPlainFile(file)) present.push_back(file);
  std::sort(present.begin(), present.end());
  for (const std::string& path : present) {
    if (recorded.count(path)) continue;
    if (plan.has(path))
      out.rewrittenUnrecorded.push_back(path);
    else if (seen.insert(path).second)
      out.unrecordedImages.push_back(path);
  }
}

// What each commit of the run is held to: a name the run writes over holds
// the file found here, until the run's own first commit there; any other
// name on the plan is free (what goes before the run is gone by then).
void holdCommitsTo(const StaleBeforeANewSeries& stale, RunPlan& plan) {
  const auto hold = [&plan](const std::string& file) {
    struct stat status {};
    if (::lstat(file.c_str(), &status) == 0)
      plan.expectHolding(file, static_cast<unsigned long long>(status.st_dev),
                         static_cast<unsigned long long>(status.st_ino));
  };
  for (const auto* list : {&stale.rewrittenImages, &stale.oldRecord})
    for (const Vouched& file : *list) hold(file.file);
  for (const std::string& file : stale.rewrittenUnrecorded) hold(file);
  // A link at a name the run writes is replaced, never written through.
  for (const std::string& file : plan.namesTaken()) {
    struct stat status {};
    if (::lstat(file.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) hold(file);
  }
}

// A record that does not vouch for a file says it stays; what another
// record vouches for goes all the same, and what the new run writes over
// does not stay: the question that names it, or the refusal, says what
// becomes of it. Such notes are dropped. (The reconstructions, which the
// console program keeps, are no such files.)
void dropWhatDoesNotStay(StaleBeforeANewSeries& out) {
  // Each note's head, "<file> stays: ", as the files acted on would begin theirs.
  std::set<std::string> heads;
  for (const std::string& file : out.rewrittenUnrecorded) heads.insert(staysNote(file, std::string()));
  for (const auto* list : {&out.madeFromOldSeries, &out.oldImagesNotRewritten, &out.rewrittenImages, &out.oldRecord,
                           &out.unfinishedWrites})
    for (const Vouched& file : *list) heads.insert(staysNote(file.file, std::string()));
  const std::string tail = staysNote(std::string(), std::string());
  const auto actedOn = [&heads, &tail](const std::string& note) {
    for (std::size_t at = note.find(tail); at != std::string::npos; at = note.find(tail, at + 1))
      if (heads.count(note.substr(0, at + tail.size()))) return true;
    return false;
  };
  out.kept.erase(std::remove_if(out.kept.begin(), out.kept.end(), actedOn), out.kept.end());
}

}  // namespace

std::vector<Vouched> StaleBeforeANewSeries::files(bool withAsked) const {
  std::vector<Vouched> all = madeFromOldSeries;
  all.insert(all.end(), oldImagesNotRewritten.begin(), oldImagesNotRewritten.end());
  if (withAsked) all.insert(all.end(), reconstructions.begin(), reconstructions.end());
  return all;
}

std::string refusalOverUnvouched(const std::string& run, const std::vector<std::string>& files,
                                 const std::string& where, const std::string& untouched, const std::string& otherwise) {
  return run + " does not start: it would write over " + std::to_string(files.size()) + " file(s) " + where +
         " that no record vouches for as an earlier run's files (" + someNames(files) +
         "): changed since their run recorded them, copied in, or left by an earlier version. " + untouched +
         " Move these files elsewhere or delete them, " + otherwise;
}

std::vector<kvr::FileIdentity> imagesAmong(const std::vector<Vouched>& files) {
  std::vector<kvr::FileIdentity> images;
  for (const Vouched& file : files)
    if (file.kind != MadeKind::Record) images.push_back(file.found);
  return images;
}

std::vector<kvr::FileIdentity> StaleBeforeANewSeries::imagesWrittenOver() const { return imagesAmong(rewrittenImages); }

std::vector<Vouched> StaleBeforeANewSeries::replacedOnYes() const {
  std::vector<Vouched> all = rewrittenImages;
  if (!all.empty()) all.insert(all.end(), oldRecord.begin(), oldRecord.end());
  return all;
}

bool StaleBeforeANewSeries::nothing() const {
  return files(true).empty() && rewrittenImages.empty() && rewrittenUnrecorded.empty();
}

StaleBeforeANewSeries staleBeforeANewSeries(const World& next, const std::string& projectionsFolder) {
  auto plan = std::make_shared<RunPlan>(RunPlan::ofAcquisition(next, projectionsFolder, next.scatterSimulationEnabled));
  StaleBeforeANewSeries stale = staleBeforeANewSeries(*plan);
  stale.plan = std::move(plan);
  return stale;
}

StaleBeforeANewSeries staleBeforeANewSeries(RunPlan& plan) {
  StaleBeforeANewSeries out;
  const ProjectFolders& folders = plan.folders();
  if (!folders.projections.exists()) return out;
  std::set<std::string> seen;
  const RecordSweep images(folders.projections, ResultKind::Projections, folders.projections, out.kept);
  addOnce(out.madeFromOldSeries, images.madeFiles(), seen);
  addOnce(out.madeFromOldSeries,
          RecordSweep(folders.temporary, ResultKind::Temporary, folders.projections, out.kept).madeFiles(), seen);
  addOnce(out.reconstructions,
          RecordSweep(folders.reconstructions, ResultKind::Reconstructions, folders.projections, out.kept).madeFiles(),
          seen);
  sortOldImages(plan, images, out, seen);
  out.unfinishedWrites = images.unfinishedWrites();
  dropWhatDoesNotStay(out);
  holdCommitsTo(out, plan);
  return out;
}

namespace {

void refuseToWriteOverUnvouched(const StaleBeforeANewSeries& stale, const std::string& projectionsFolder) {
  if (stale.rewrittenUnrecorded.empty()) return;
  throw RunRefused(refusalOverUnvouched("The run", stale.rewrittenUnrecorded, "in " + kvr::excerpt(projectionsFolder),
                                        "Nothing was written or deleted.",
                                        "or choose another projections folder, then run again."));
}

}  // namespace

StaleBeforeANewSeries staleUnasked(RunPlan& plan) {
  StaleBeforeANewSeries stale = staleBeforeANewSeries(plan);
  refuseToWriteOverUnvouched(stale, plan.folders().projections.path);
  return stale;
}

void sayWhatStays(const StaleBeforeANewSeries& stale, const std::string& projectionsFolder) {
  for (const std::string& note : stale.kept) KVR_LOG(warning) << note;
  if (!stale.unrecordedImages.empty())
    KVR_LOG(warning) << stale.unrecordedImages.size() << " image(s) in " << kvr::excerpt(projectionsFolder)
                     << " carry no record of the run that wrote them and stay ("
                     << someNames(stale.unrecordedImages)
                     << "): until they are deleted the folder holds images of more than one run";
}

std::vector<Vouched> beginCleanUp(const StaleBeforeANewSeries& stale, const std::string& projectionsFolder,
                                  SeriesRecorder& record, bool withAsked) {
  if (!withAsked) refuseToWriteOverUnvouched(stale, projectionsFolder);
  record.replacing(stale.imagesWrittenOver());
  sayWhatStays(stale, projectionsFolder);
  if (!stale.oldImagesNotRewritten.empty()) {
    try {
      record.begin();
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string("The previous series' images cannot be replaced, the run does not "
                                           "start: ") +
                               e.what());
    }
  }
  // The run goes ahead: what it writes over, and what goes unasked, is said.
  if (!stale.rewrittenUnrecorded.empty())
    KVR_LOG(warning) << "The new series writes over " << stale.rewrittenUnrecorded.size() << " image(s) in "
                     << kvr::excerpt(projectionsFolder) << " that no record vouches for ("
                     << someNames(stale.rewrittenUnrecorded) << "), as the question before the run said";
  if (!stale.unfinishedWrites.empty()) {
    std::vector<std::string> names;
    for (const Vouched& file : stale.unfinishedWrites) names.push_back(file.file);
    KVR_LOG(info) << "Deleting " << names.size() << " unfinished write(s) in " << kvr::excerpt(projectionsFolder)
                  << " (" << someNames(names)
                  << ") that a run killed outright left: the record there names the mark their names carry";
  }
  std::vector<Vouched> files = stale.files(withAsked);
  files.insert(files.end(), stale.unfinishedWrites.begin(), stale.unfinishedWrites.end());
  return files;
}

namespace {

// Nobody was asked: each file deleted is said, with why it went.
void sayEachDeletion(const StaleBeforeANewSeries& stale, const std::vector<std::string>& removed) {
  std::map<std::string, const char*> why;
  for (const Vouched& file : stale.madeFromOldSeries)
    why[file.file] = file.kind == MadeKind::Record ? "a record of files deleted with it" : "made from the previous series";
  for (const Vouched& file : stale.oldImagesNotRewritten)
    why[file.file] = file.kind == MadeKind::Record ? "a record of files deleted with it"
                                                   : "an image of the previous series that this run does not write again";
  // The unfinished writes were said together, before the removal.
  for (const std::string& file : removed)
    if (why.count(file)) KVR_LOG(info) << "Deleted " << kvr::excerpt(file) << ": " << why[file];
}

}  // namespace

void removeStaleBeforeANewSeries(const StaleBeforeANewSeries& stale, const std::string& projectionsFolder,
                                 SeriesRecorder& record) {
  const RemovalReport report = removeVouched(beginCleanUp(stale, projectionsFolder, record, false));
  sayEachDeletion(stale, report.removed);
  if (report.failed.empty()) return;
  std::string failed;
  for (const std::string& file : report.failed) failed += "\n\t" + kvr::excerpt(file);
  throw std::runtime_error("The files made from the previous series could not all be deleted, the run does not "
                           "start:" +
                           failed);
}

}  // namespace runs
