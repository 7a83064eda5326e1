#pragma once
// A series is one run's: the radiographs, reference and dark images that one
// acquisition wrote into a projections folder, recorded beside them in
// "series.key" (a kvr::MadeFrom record) as they are written. The record
// holds the set-up the images were computed from (a digest of its physics,
// without looks), the mesh files read, when and by which program the run
// started, and every image written so far with its identity (the band
// images of each, when they are saved, among them); it ends
// "whole", "interrupted" or "failed", and says "running" while the run goes.
//
// A run killed outright leaves its record saying "running": the images it
// wrote after the record was last written are told by their times, and
// counted as that run's, never as an earlier one's.
//
// A folder is offered and reconstructed as a series only when its images
// are those of one run that ended whole, unchanged since: an interrupted
// re-run leaves images of two runs under the names of one series, and
// another program may be writing the folder now. Images without a record
// (written before records existed, or copied in by hand) are taken by their
// names, and the reconstruction says so. A re-run never leaves the folder
// so: its own record replaces the old one before any old image goes.

#include "common/image/MadeFrom.h"
#include "world/SeriesState.h"
#include "world/SetUpLooks.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class World;

namespace runs {

// The record of the series in `folder`.
std::string seriesRecordPath(const std::string& folder);

// The names a full run of the World writes into `folder`, in the renderer's
// order: "proj_", "ref_" and "dark_" images with their four-digit index.
struct SeriesNames {
  std::vector<std::string> projections, references, darks;
};
SeriesNames seriesNames(const World& world, const std::string& folder);

// How a run ended, as its record keeps it.
enum class SeriesEnd { Whole, Interrupted, Failed };

// Keeps the record of a run up to date while the run writes its images.
// Thread-safe: the renderer's threads report their images side by side.
class SeriesRecorder {
public:
  // `program` names the writer for the user ("Pelorix_cmd"). The record of
  // the series the run replaces stays until the run writes its first image,
  // or until begin: a run that writes none and deletes nothing leaves the
  // folder as it was.
  SeriesRecorder(const World& world, const std::string& folder, const std::string& program);

  // Writes the run's record now, "running" with no image yet, over the one
  // of the series it replaces: before a run deletes any image of that
  // series, so that no moment leaves the rest readable as a series of
  // another set-up. Throws std::runtime_error naming the record when it
  // cannot be written (then nothing may be deleted).
  void begin();

  // `path` has just been written whole. Its identity (with a digest of its
  // content) joins the record, written at once for the first image, then
  // again at most once a second. Never throws: a record that cannot be
  // written now is written at the end.
  void written(const std::string& path);
  // The run is over: the record says how, listing every image written
  // (unless no image was written over a record that still stands). On a
  // full disk, where no new file fits, the run's record is written over
  // where it stands (listing at least the images it listed). Throws
  // std::runtime_error naming the record when it cannot be written.
  void end(SeriesEnd how);

  // What this run wrote so far, as it wrote it: its images, then its record
  // as last written (when it was). A stopped or failed run removes these
  // and nothing else (writtenByTheRun).
  std::vector<kvr::FileIdentity> files() const;

private:
  kvr::MadeFrom withImages(const char* state, std::size_t count) const;
  void write(const char* state);

  const std::string record_;
  kvr::MadeFrom head_;  // settings and inputs, taken when the run starts
  mutable std::mutex mutex_;
  std::vector<kvr::FileIdentity> images_;
  kvr::FileIdentity recordWritten_;
  std::size_t listed_ = 0;  // images in the record on disk
  bool writtenOnce_ = false;
  std::chrono::steady_clock::time_point lastWritten_;
};

using ::SeriesState;

// A series' record found current through its files' content alone (a copy
// without its times), to be written again with the files as they were
// found (kvr::refreshCopiedRecord).
struct CopiedRecord {
  std::string record;
  kvr::FileIdentity asRead;
  kvr::MadeFrom then;
  std::vector<kvr::FileIdentity> found;
};

// What a projections folder holds, read without the World: any thread.
struct SeriesFolder {
  SeriesState state;  // all but otherSetUp and setUpChange
  // The record's set-up digest, matrices digest and mesh files, to be told
  // against a World (judgeSeries).
  std::string setUp, matrices;
  // Whether `setUp` digests the poses as placed (single precision); records
  // of earlier versions digest them as written.
  bool posesAsPlaced = true;
  // The digests of what a reconstruction reads of the set-up
  // (reconstructionMismatch); empty in a record of an earlier version.
  std::string geometry, beam;
  std::vector<kvr::FileIdentity> meshes;
  // Each recorded mesh as it was found then, when it was the recorded file
  // (its content compared where only a digest could tell); not present where
  // it was not.
  std::vector<kvr::FileIdentity> meshesFound;
  // The images of the series' names there that the record does not list.
  std::vector<std::string> unvouched;
  // A whole series found so through its files' content: its record, to be
  // written again by whoever read it (refreshCopiedSeries).
  std::shared_ptr<const CopiedRecord> copied;
  // The record's file as it was before it was read (absent or not): one
  // written since makes this reading another than the folder's.
  kvr::FileIdentity record;
};
// Whether `record`, the series' record of `folder`, is that of a run killed
// mid-way: it still says "running", and nobody holds the folder.
bool isOfAKilledRun(const std::string& folder, const kvr::MadeFrom& record);

// The images a run killed mid-way wrote that its record does not list (it
// is written at most once a second): its record at `recordFile` still says
// "running", nobody holds the folder, and they are images of the series'
// names, or band images, that were written after the run started and no
// later than a moment after its record was last written (`recordFile`'s
// time: one copied in later is not the run's), regular files of the user's
// own. Empty for any other record, for one of an earlier version, which does
// not say when its run started, and in a copy of the folder (the last image
// the record lists is another file by its identity), where times tell nothing.
std::vector<kvr::FileIdentity> unlistedImagesOfAKilledRun(const std::string& folder, const kvr::MadeFrom& record,
                                                          const kvr::FileIdentity& recordFile);

// Reads the record and the images' status, and digests what only a digest
// tells (a copied project): a thread of its own where a window waits. Reads
// regular files only, never waiting on a pipe or a device at a listed name.
// Writes nothing.
SeriesFolder readSeriesFolder(const std::string& folder);

// The record of a copied series written again with its files as found
// (folder.copied), so that the next look, in this process or another, needs
// no digest; nothing when there is none. Never throws. For whoever reads
// the folder off the window's thread, after readSeriesFolder.
void refreshCopiedSeries(const SeriesFolder& folder);

// Whether the folder holds one run's whole series but for images of the
// series' names that its record does not list (left by an earlier run, or
// copied in): those are `unvouched`.
bool onlyUnvouchedImages(const SeriesFolder& folder);

// The folder's state told against the World the user sees: whether a whole
// series was computed from another set-up. Reads the mesh files' status and
// nothing else: a mesh is the recorded one when its status is the recorded
// or the found one. Takes the set-up's digests: see the overload with the
// digests kept for the window's thread.
SeriesState judgeSeries(const SeriesFolder& folder, const World& world);

// Whether the folder holds a whole series computed from the World's set-up:
// judgeSeries finds no difference.
bool computedFrom(const SeriesFolder& folder, const World& world);

// Why a whole series may not be reconstructed with the World's set-up: what
// differs between the set-up it was computed from and the World's among what
// a reconstruction reads. A series that differs in the sample alone (the
// meshes, the materials, the poses), or in the source without the phase
// retrieval, is reconstructed as the World places it: Nothing.
enum class ReconstructionMismatch {
  Nothing,
  Matrices,  // the projection or transformation matrices
  Geometry,  // distances, angles, the detector's size or pixel size
  Beam,      // the source, filters or detector, which the phase retrieval's wavelength comes from
  Unknown,   // another set-up, and a record of an earlier version that does not tell what differs
};
ReconstructionMismatch reconstructionMismatch(const SeriesFolder& folder, const World& world);

// The three answers above from the World's digests kept with its state
// (setup::digestsOf, taken off the window's thread when the state was
// made): these take none, for the window's thread.
SeriesState judgeSeries(const SeriesFolder& folder, const World& world, const setup::SetUpDigests& digests);
bool computedFrom(const SeriesFolder& folder, const World& world, const setup::SetUpDigests& digests);
ReconstructionMismatch reconstructionMismatch(const SeriesFolder& folder, const World& world,
                                              const setup::SetUpDigests& digests);

// judgeSeries(readSeriesFolder(folder), world), a copy's record refreshed on
// the way. Never throws: a folder that cannot be read is NotOneRun, saying why.
SeriesState seriesCheck(const std::string& folder, const World& world);

}  // namespace runs
