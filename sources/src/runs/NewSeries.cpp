#include "runs/NewSeries.h"

#include "common/core/Log.h"
#include "common/core/UserMessage.h"
#include "renderer/RenderNames.h"
#include "runs/SeriesRecord.h"
#include "world/World.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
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

// The names `next` writes into `folder`: its series' images and, when it
// saves them, the band images of its radiographs and reference images (as
// many as its bands, at most: a band of no detected photon is not written).
std::set<std::string> namesWritten(const World& next, const ProjectFolder& folder) {
  const SeriesNames names = seriesNames(next, folder.path);
  std::set<std::string> written;
  for (const auto* list : {&names.projections, &names.references, &names.darks})
    written.insert(list->begin(), list->end());
  const int bands = next.saveImageComponentsSeparately ? std::max(next.components, 0) : 0;
  const std::pair<std::string, std::size_t> series[] = {{"proj_", names.projections.size()},
                                                        {"ref_", names.references.size()}};
  for (const auto& [prefix, count] : series)
    for (std::size_t i = 0; i < count; ++i)
      for (int band = 0; band < bands; ++band)
        written.insert(componentImageName(folder.file(prefix), int(i), band, "tif"));
  return written;
}

// The old series' images that `next` does not write again (those its record
// vouches for), and the images of the series' names besides, each as the
// new run writes over it or not. The old series' band images all go before
// the run: a run of other bands writes fewer, and one that saves none, none.
void sortOldImages(const World& next, const ProjectFolder& folder, const RecordSweep& sweep, StaleBeforeANewSeries& out,
                   std::set<std::string>& seen) {
  const std::set<std::string> rewritten = namesWritten(next, folder);
  std::set<std::string> recorded;
  for (const Vouched& image : sweep.seriesImages(&out.oldRunUnfinished)) {
    if (image.kind == MadeKind::Record) {
      out.oldRecord.push_back(image);
      continue;
    }
    recorded.insert(image.file);
    const bool seriesImage = image.kind == MadeKind::SeriesImages || image.kind == MadeKind::ReplacedImages;
    if (seriesImage && rewritten.count(image.file))
      out.rewrittenImages.push_back(image);
    else
      addOnce(out.oldImagesNotRewritten, {image}, seen);
  }
  boost::system::error_code error;
  std::vector<std::string> present;
  for (fs::directory_iterator it(folder.path, error), end; !error && it != end; it.increment(error)) {
    const std::string path = folder.file(it->path().filename().string());
    if (isSeriesRunImageName(it->path().filename().string()) && isPlainFile(path)) present.push_back(path);
  }
  std::sort(present.begin(), present.end());
  for (const std::string& path : present) {
    if (recorded.count(path)) continue;
    if (rewritten.count(path))
      out.rewrittenUnrecorded.push_back(path);
    else if (seen.insert(path).second)
      out.unrecordedImages.push_back(path);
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
  StaleBeforeANewSeries out;
  const ProjectFolders folders = ProjectFolders::of(next, projectionsFolder);
  if (!folders.projections.exists()) return out;
  std::set<std::string> seen;
  const RecordSweep images(folders.projections, ResultKind::Projections, folders.projections, out.kept);
  addOnce(out.madeFromOldSeries, images.madeFiles(), seen);
  addOnce(out.madeFromOldSeries,
          RecordSweep(folders.temporary, ResultKind::Temporary, folders.projections, out.kept).madeFiles(), seen);
  addOnce(out.reconstructions,
          RecordSweep(folders.reconstructions, ResultKind::Reconstructions, folders.projections, out.kept).madeFiles(),
          seen);
  sortOldImages(next, folders.projections, images, out, seen);
  out.unfinishedWrites = images.unfinishedWrites();
  dropWhatDoesNotStay(out);
  return out;
}

namespace {

void refuseToWriteOverUnvouched(const StaleBeforeANewSeries& stale, const std::string& projectionsFolder) {
  if (stale.rewrittenUnrecorded.empty()) return;
  throw RunRefused("The run does not start: it would write over " + std::to_string(stale.rewrittenUnrecorded.size()) +
                   " file(s) in " + kvr::excerpt(projectionsFolder) +
                   " that no record vouches for as an earlier run's images (" + someNames(stale.rewrittenUnrecorded) +
                   "): changed since their run recorded them, copied in, or left by an earlier version. Nothing "
                   "was written or deleted. Move these files elsewhere or delete them, or choose another "
                   "projections folder, then run again.");
}

}  // namespace

StaleBeforeANewSeries staleUnasked(const World& next, const std::string& projectionsFolder) {
  StaleBeforeANewSeries stale = staleBeforeANewSeries(next, projectionsFolder);
  refuseToWriteOverUnvouched(stale, projectionsFolder);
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

void removeStaleBeforeANewSeries(const StaleBeforeANewSeries& stale, const std::string& projectionsFolder,
                                 SeriesRecorder& record) {
  const RemovalReport report = removeVouched(beginCleanUp(stale, projectionsFolder, record, false));
  if (report.failed.empty()) return;
  std::string failed;
  for (const std::string& file : report.failed) failed += "\n\t" + kvr::excerpt(file);
  throw std::runtime_error("The files made from the previous series could not all be deleted, the run does not "
                           "start:" +
                           failed);
}

}  // namespace runs
