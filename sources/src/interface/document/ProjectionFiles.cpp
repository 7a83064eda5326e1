/*
 * Lists a projections folder on a pool thread and answers the window's questions from the listing
 * kept in memory. A question goes through listingOf, which hands back the held listing, or has
 * startListing fetch one and answers none meanwhile. listingDone stores the result and emits
 * listed(), after which the same question can be answered. One listing runs at a time;
 * listingFolder_, listAgain_ and believed_ carry what has to happen when it ends. A removal of
 * projections is bracketed by filesGoing and reread, and in between series(), present() and the
 * like answer as for an empty folder.
 */
#include "interface/document/ProjectionFiles.h"

#include "common/core/Log.h"
#include "interface/document/RunState.h"
#include "runs/ProjectFolders.h"
#include "runs/Removal.h"
#include "common/core/UserMessage.h"
#include "world/ResultFiles.h"

#include <QtConcurrent/QtConcurrentRun>

#include <utility>

#include <boost/filesystem.hpp>

namespace fs = boost::filesystem;

ProjectionListing listProjectionFiles(const std::string& folder) {
  ProjectionListing listing;
  listing.folder = folder;
  boost::system::error_code status;
  if (folder.empty() || !fs::is_directory(folder, status)) return listing;
  listing.folderExists = true;
  boost::system::error_code failure;
  // The error code overloads report through `failure` instead of throwing. An error ends the loop,
  // and the sizes gathered so far stay in the listing.
  for (fs::directory_iterator it(folder, failure), end; !failure && it != end; it.increment(failure)) {
    const std::string name = it->path().filename().string();
    if (!isSeriesImageName(name)) continue;
    if (const auto size = measureSeriesImage(it->path())) listing.sizes[name] = *size;
  }
  if (failure)
    KVR_LOG(error) << "Error while listing the projections in " << kvr::excerpt(folder) << ": " << failure.message();
  listing.series = runs::readSeriesFolder(folder);
  // Here, off the window's thread: the next look needs no digest.
  runs::refreshCopiedSeries(listing.series);
  // The try stands inside the loop so that a failure of one of the two lists leaves the other
  // filled; the failed one keeps its default value.
  for (const bool scatter : {false, true}) {
    try {
      (scatter ? listing.scattered : listing.plain) = runs::listReconstructionImages(folder, scatter);
    } catch (const std::exception& e) {
      KVR_LOG(warning) << "Cannot list the projections of " << kvr::excerpt(folder) << ": "
                       << kvr::messageForUser(e.what());
    }
  }
  return listing;
}

WorldAccessor::StoredResults removableResults(const std::string& projections, const std::string& volumes) {
  WorldAccessor::StoredResults found;
  try {
    const runs::ProjectFolders folders = runs::ProjectFolders::ofResults(projections, volumes);
    // What stays is said by the removal itself, when it runs.
    std::vector<std::string> kept;
    // If this throws at a later kind, the kinds already answered keep their value and the rest
    // stay as StoredResults starts them.
    const auto takes = [&](ResultKind kind) { return runs::holdsResultsToMiss(runs::vouchedFor(folders, kind, kept)); };
    found.radiographs = takes(ResultKind::Projections);
    found.scatter = takes(ResultKind::Scatter);
    found.reconstructions = takes(ResultKind::Reconstructions);
  } catch (const std::exception& e) {
    // A folder whose link leads nowhere: no removal takes anything there.
    KVR_LOG(debug) << "Nothing there to remove: " << e.what();
  }
  return found;
}

// The folders are compared as plain text, so a listing of another folder, or of the same one
// spelled differently, counts as no series. The sizes come from the listing's map, and a name
// missing there is reported as no image.
bool holdsCompleteSeries(const ProjectionListing& listing, const World& world) {
  if (!listing.folderExists || listing.folder != world.projectionsDirectory) return false;
  return holdsCompleteSeries(world, [&listing](const std::string& name) -> std::optional<std::pair<int, int>> {
    const auto image = listing.sizes.find(name);
    if (image == listing.sizes.end()) return std::nullopt;
    return image->second;
  });
}

ProjectionFileState::ProjectionFileState(QObject* parent) : QObject(parent) {
  connect(&watcher_, &QFutureWatcherBase::finished, this, &ProjectionFileState::listingDone);
}

ProjectionFileState::~ProjectionFileState() { watcher_.waitForFinished(); }

std::optional<bool> ProjectionFileState::present(const World& world) {
  const std::string& folder = world.projectionsDirectory;
  // An empty going_ equals no folder, not even an empty path, so this holds only between
  // filesGoing and reread.
  if (going_ == folder) return false;
  if (const ProjectionListing* listing = listingOf(world)) return holdsCompleteSeries(*listing, world);
  return std::nullopt;
}

// The volumes folder is noted before startListing, which copies it into the task. Asking again for
// the folder already being listed starts nothing, so repeated questions do not queue up listings.
const ProjectionListing* ProjectionFileState::listingOf(const World& world) {
  const std::string& folder = world.projectionsDirectory;
  volumesFolder_ = world.reconstructionDirectory;
  if (listing_ && listing_->folder == folder) return &*listing_;
  if (listingFolder_ != folder) startListing(folder);
  return nullptr;
}

std::optional<SeriesState> ProjectionFileState::series(const World& world) {
  if (going_ == world.projectionsDirectory) return SeriesState();
  const ProjectionListing* listing = listingOf(world);
  if (!listing) return std::nullopt;
  // Only a whole series is told by the set-up's digests.
  if (listing->series.state.kind != SeriesState::Kind::Whole) return listing->series.state;
  const std::optional<setup::SetUpDigests> digests = digests_(world);
  if (!digests) return std::nullopt;
  return runs::judgeSeries(listing->series, world, *digests);
}

std::optional<bool> ProjectionFileState::computedFrom(const World& world) {
  if (going_ == world.projectionsDirectory) return false;
  const ProjectionListing* listing = listingOf(world);
  if (!listing) return std::nullopt;
  if (listing->series.state.kind != SeriesState::Kind::Whole) return false;
  const std::optional<setup::SetUpDigests> digests = digests_(world);
  if (!digests) return std::nullopt;
  return runs::computedFrom(listing->series, world, *digests);
}

// Nothing is also the answer for files that are going and for a series that is not whole, so it
// does not prove that there is a series to reconstruct.
std::optional<runs::ReconstructionMismatch> ProjectionFileState::reconstructionMismatch(const World& world) {
  if (going_ == world.projectionsDirectory) return runs::ReconstructionMismatch::Nothing;
  const ProjectionListing* listing = listingOf(world);
  if (!listing) return std::nullopt;
  if (listing->series.state.kind != SeriesState::Kind::Whole) return runs::ReconstructionMismatch::Nothing;
  const std::optional<setup::SetUpDigests> digests = digests_(world);
  if (!digests) return std::nullopt;
  return runs::reconstructionMismatch(listing->series, world, *digests);
}

void ProjectionFileState::digestsTaken() {
  if (listing_ && listing_->series.state.kind == SeriesState::Kind::Whole) emit listed();
}

std::optional<runs::ProjectionSeries> ProjectionFileState::projections(const World& world) {
  const std::optional<runs::ReconstructionImages> images = reconstructionImages(world);
  if (!images) return std::nullopt;
  runs::ProjectionSeries chosen = images->offered;
  chosen.scatterEnabled = world.scatterSimulationEnabled;
  return chosen;
}

std::optional<runs::ReconstructionImages> ProjectionFileState::reconstructionImages(const World& world) {
  if (going_ == world.projectionsDirectory) return runs::ReconstructionImages();
  const ProjectionListing* listing = listingOf(world);
  if (!listing) return std::nullopt;
  // Both lists were read with the folder, so switching the scatter simulation needs no new
  // listing.
  return world.scatterSimulationEnabled ? listing->scattered : listing->plain;
}

// A listing read or under way now may still find the images: it is kept,
// but not believed until reread().
void ProjectionFileState::filesGoing(const std::string& folder) { going_ = folder; }

void ProjectionFileState::reread() {
  going_.reset();
  if (!listing_ && !listingFolder_) return;
  // Copied, not referenced: the next line destroys the listing the name may come from.
  const std::string folder = listingFolder_ ? *listingFolder_ : listing_->folder;
  listing_.reset();
  if (listingFolder_) {
    // The listing under way may have begun before the folder was written.
    listAgain_ = true;
    // The result under way will be dropped when it ends; startListing sets this back for the
    // listing that follows.
    believed_ = false;
    return;
  }
  startListing(folder);
}

// Unlike reread(), this leaves listing_ and believed_ alone, so the held listing and the one under
// way may still be shown.
void ProjectionFileState::refresh() {
  // Files going are this program's removal's: its end lists them.
  if (going_ || (!listing_ && !listingFolder_)) return;
  startListing(listingFolder_ ? *listingFolder_ : listing_->folder);
}

// One listing at a time: a folder asked for meanwhile is listed after it.
void ProjectionFileState::startListing(const std::string& folder) {
  if (listingFolder_) {
    // With A being listed and B asked for, this becomes B. When A ends, its folder no longer
    // matches, so it is dropped and B is listed.
    listingFolder_ = folder;
    listAgain_ = true;
    return;
  }
  listingFolder_ = folder;
  listAgain_ = false;
  believed_ = true;
  // The task works on copies and touches no member, since these may change on the window's thread
  // while it runs.
  watcher_.setFuture(QtConcurrent::run([folder, volumes = volumesFolder_, list = lister_] {
    // Taken before the reading, so that a change made during it also shows as a difference later.
    const kvr::FileIdentity seen = kvr::FileIdentity::of(folder);
    ProjectionListing listing = list(folder);
    listing.folderSeen = seen;
    // Set here whatever the lister filled in, because listingDone compares it with the folder
    // wanted.
    listing.folder = folder;
    listing.volumesFolder = volumes;
    listing.volumes = runs::listVolumesWithRecords(volumes, folder);
    listing.removable = removableResults(folder, volumes);
    return listing;
  }));
}

void ProjectionFileState::listingDone() {
  // Calling result() on an unfinished future would block this thread.
  if (!listingFolder_ || !watcher_.isFinished()) return;
  const std::string folder = *listingFolder_;
  // Must be emptied before startListing below, which would otherwise take a listing to be under
  // way and merely queue the folder.
  listingFolder_.reset();
  ProjectionListing done = watcher_.result();
  // A listing of the folder still wanted is newer than the one held, even
  // when the folder changed again meanwhile: it is shown while the next is
  // read. Dropping it instead would show nothing new for as long as the
  // folder keeps changing faster than it is listed (a run writing there).
  const bool believed = believed_ && done.folder == folder;
  // Comes after the result was taken and `believed` worked out, because startListing replaces the
  // watcher's future and sets believed_ to true.
  if (listAgain_) startListing(folder);
  if (!believed) return;
  // Pointers handed out by listingOf point into the old listing and must not be used past here.
  listing_ = std::move(done);
  emit listed();
}

void followRemovals(ProjectionFileState& files, RunState& runs) {
  // The direct connection runs the slot inside the emit, so the folder counts as going before the
  // emitting code continues. It also runs on the emitting thread, which must therefore be the one
  // that uses `files`.
  QObject::connect(&runs, &RunState::removalStarted, &files, [&files](ResultKind kind, const QString& folder) {
    if (kind == ResultKind::Projections) files.filesGoing(folder.toStdString());
  }, Qt::DirectConnection);
  QObject::connect(&runs, &RunState::removalEnded, &files, [&files](ResultKind kind) {
    // The merged series lives among the projections too.
    if (kind == ResultKind::Projections || kind == ResultKind::Scatter) files.reread();
  }, Qt::DirectConnection);
}
