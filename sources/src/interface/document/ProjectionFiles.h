#pragma once
// What the projections folder holds, read once on another thread and kept:
// the views ask after every change whether the series of radiographs is
// complete, and a folder of thousands of images (on a network drive) must
// not be read on the GUI thread for that. The listing is read again when
// what writes the folder says so: the removal of stale results and the end
// of a run.

#include "interface/bus/WorldAccessor.h"
#include "runs/ProjectionSeries.h"
#include "runs/ReconstructionSetup.h"
#include "runs/SeriesRecord.h"
#include "world/World.h"

#include <QFutureWatcher>
#include <QObject>


#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The series images of a folder ("proj_", "ref_", "dark_" with four digits or more,
// ".tif" or ".edf") with their width and height; -1 x -1 for one that could
// not be measured; what its series record says of them; and the projections
// the viewer offers, with the scatter simulation off and on.
struct ProjectionListing {
  std::string folder;
  bool folderExists = false;
  std::map<std::string, std::pair<int, int>> sizes;
  runs::SeriesFolder series;
  // What a reconstruction reads there, with the scatter simulation off and on.
  runs::ReconstructionImages plain, scattered;
  // The volumes and slices of the reconstruction folder the World named when
  // the listing was asked for, with their records.
  std::string volumesFolder;
  std::vector<runs::VolumeFile> volumes;
  // Whether the removal of the series (radiographs), of the merged series
  // (scatter) and of the volumes (reconstructions) would take a result a
  // user would miss, as the removal rule itself lists them (runs::vouchedFor,
  // read here off the window's thread): what an edit's question names.
  WorldAccessor::StoredResults removable;
  // The projections folder itself as it was before it was read: a file put
  // there or taken away since (a record written, a merge) changes it, and
  // the listing no longer tells what a removal there would take.
  kvr::FileIdentity folderSeen;
};

// What the removals an edit may ask for would take from these folders, by
// the removal rule: the kinds among them that hold a result a user would
// miss. Any thread but the window's: it reads the records.
WorldAccessor::StoredResults removableResults(const std::string& projections, const std::string& volumes);

// Reads the folder's entries and the size of every series image. Any thread.
// An image deleted between the reading of the entries and of its header (a
// removal runs) is left out without a word; the removal's end lists again.
ProjectionListing listProjectionFiles(const std::string& folder);
// The test of World::hasProjectionFiles (holdsCompleteSeries of
// world/ResultFiles.h) on a listing of the World's projections folder.
bool holdsCompleteSeries(const ProjectionListing& listing, const World& world);

class RunState;

class ProjectionFileState : public QObject {
  Q_OBJECT

public:
  explicit ProjectionFileState(QObject* parent = nullptr);
  // Waits for the listing under way, which reads files only.
  ~ProjectionFileState() override;

  // Whether the World's projections folder holds its complete series, from
  // the listing; none while the listing of that folder is being read (it is
  // asked for then, and listed() tells when it is there).
  std::optional<bool> present(const World& world);
  // What the listing says of the World's projections folder, none while it
  // is being listed: its series told against the World, and the projections
  // the viewer offers. A whole series is told against the World's set-up by
  // the digests kept with its state (setDigests), and the answer is none
  // while they are being taken too (listed() tells when they are there).
  std::optional<SeriesState> series(const World& world);
  // Whether the listed series is a whole one computed from the World's
  // set-up (false while its files are going); none while listed or digested
  // as series() says.
  std::optional<bool> computedFrom(const World& world);
  // What a reconstruction of the listed series with the World's set-up
  // would differ in; none while listed or digested as series() says.
  std::optional<runs::ReconstructionMismatch> reconstructionMismatch(const World& world);
  std::optional<runs::ProjectionSeries> projections(const World& world);
  std::optional<runs::ReconstructionImages> reconstructionImages(const World& world);
  // The listing of the World's projections folder as it stands (the records
  // read there, the merge judged), for a decision made now; null while it is
  // being listed (it is asked for then). Valid until the next listing comes.
  const ProjectionListing* listingFor(const World& world) { return listingOf(world); }
  // Whether a listing is being read: one shown now may be followed by a newer.
  bool listingUnderWay() const { return listingFolder_.has_value(); }
  // The folder's result files are going (filesGoing, until reread): it holds none.
  bool going(const World& world) const { return going_ == world.projectionsDirectory; }
  // The result files of the folder are being replaced or deleted: until
  // reread() the folder counts as holding none.
  void filesGoing(const std::string& folder);
  // The folder was written: its listing is read again.
  void reread();
  // The folder may have been written by another program: it is listed again,
  // and the listing there is believed until the new one comes (the views do
  // not flicker while a run of another program writes).
  void refresh();
  // What reads a folder, on a thread of the pool: listProjectionFiles unless
  // a test holds it.
  using Lister = std::function<ProjectionListing(const std::string& folder)>;
  void setLister(Lister lister) { lister_ = std::move(lister); }
  // The digests of a World's set-up, as its state keeps them; none while
  // they are being taken. The document's give those of its World, taken off
  // the window's thread. Without them (a listing of no document's: a view's
  // own, in its tests) they are taken on the asking thread.
  using Digests = std::function<std::optional<setup::SetUpDigests>(const World& world)>;
  void setDigests(Digests digests) { digests_ = std::move(digests); }
  std::optional<setup::SetUpDigests> digestsOf(const World& world) const { return digests_(world); }
  // The digests of a state were taken: whoever waits for an answer of
  // series() and the like asks again (listed()). Only a whole series'
  // answers wait for them: a folder of none tells nothing new.
  void digestsTaken();

signals:
  // A new listing is there, or the digests of a state of the set-up.
  void listed();

private:
  // The listing of the World's folder when it is there and believed.
  const ProjectionListing* listingOf(const World& world);
  void startListing(const std::string& folder);
  void listingDone();

  std::optional<ProjectionListing> listing_;
  // The reconstruction folder of the World last asked about: its volumes are
  // listed with the projections.
  std::string volumesFolder_;
  // The folder being listed, and whether a new listing must follow it.
  std::optional<std::string> listingFolder_;
  bool listAgain_ = false;
  // Whether the listing under way may be shown when it ends: not when the
  // folder was written (reread) after it began.
  bool believed_ = true;
  // The folder whose result files are being replaced or deleted.
  std::optional<std::string> going_;
  QFutureWatcher<ProjectionListing> watcher_;
  Lister lister_ = listProjectionFiles;
  Digests digests_ = [](const World& world) -> std::optional<setup::SetUpDigests> { return setup::digestsOf(world); };
};

// The listing follows the removals of projections that `runs` makes: the
// folder counts as empty while they go, and is listed again after.
void followRemovals(ProjectionFileState& files, RunState& runs);
