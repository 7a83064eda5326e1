#pragma once
// The recorder of a series: "series.key" (a kvr::MadeFrom record) beside the
// images one run writes into a projections folder, kept up to date as they
// are written, with what the folder's reader (SeriesFolder.h) and the judge
// of its set-up (SeriesJudge.h) read of it.
//
// The record is written before the run's first image, naming the run by an
// id that every image of the run carries inside (kvr::ImageMark) and the
// mark its temporary files carry in their names (kvr::AtomicFile); it then
// lists each image written (at most once a second) and ends "whole",
// "interrupted" or "failed". The images of an earlier series that the run
// writes over stay listed, as that series' ("images it replaces"), until
// each is written over: however the run ends, killed outright included,
// what the user agreed to replace is gone or still recorded.

#include "common/image/MadeFrom.h"
#include "world/SetUpLooks.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class World;

namespace runs {

// The radiographs a run of the World writes: one a projection matrix, else n.
int projectionCount(const World& world);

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

// What a series' record holds, as its writer and its readers name it.
namespace seriesrecord {
// The three series of a run, in the renderer's order (SeriesState::Series):
// the name's prefix and the setting that counts its images.
struct Kind {
  const char* prefix;
  const char* countSetting;
};
inline constexpr std::array<Kind, 3> kKinds{{{"proj_", "projections"}, {"ref_", "references"}, {"dark_", "darks"}}};
// The run's id, which its images' marks name.
inline constexpr char kRun[] = "run";
// The mark of its process's temporary names (kvr::temporaryNameMark): the
// temporary files of that mark that a run killed outright left are its own.
inline constexpr char kTemporaryNames[] = "temporary names";
// How many band images each radiograph and reference image has (0: none saved).
inline constexpr char kBands[] = "bands";
inline constexpr char kState[] = "state";
// The set-up digest of the poses as the renderer places them; a record
// without it holds that of the poses as written.
inline constexpr char kPosesAsPlaced[] = "as placed";
// How the source setting names a tabulated spectrum.
inline constexpr char kSpectrumSource[] = "the spectrum ";
// The images of the earlier series the run writes over, listed among the
// record's inputs until the run has written over each.
inline constexpr char kReplacedImages[] = "images it replaces";
}  // namespace seriesrecord

// Keeps the record of a run up to date while the run writes its images.
// Thread-safe: the renderer's threads report their images side by side.
class SeriesRecorder {
public:
  // `program` names the writer for the user ("Pelorix_cmd"). The record of
  // the series the run replaces stays until the run writes its first image,
  // or until begin: a run that writes none and deletes nothing leaves the
  // folder as it was.
  SeriesRecorder(const World& world, const std::string& folder, const std::string& program);
  // The same, with the set-up's digests taken already (those of the state
  // the World is, setup::digestsOf): none is taken again.
  SeriesRecorder(const World& world, const std::string& folder, const std::string& program,
                 const setup::SetUpDigests& digests);

  // The id of the run, which every image it writes carries in its mark.
  const std::string& run() const { return run_; }

  // The earlier series' images, as its record vouched for them, that this
  // run writes over: the record lists them, as what it replaces, until the
  // run has written over each. Before begin and the first image.
  void replacing(std::vector<kvr::FileIdentity> images);

  // Writes the run's record now, "running" with no image yet, over the one
  // of the series it replaces: before a run deletes any image of that
  // series, so that no moment leaves the rest readable as a series of
  // another set-up. Throws std::runtime_error naming the record when it
  // cannot be written (then nothing may be deleted).
  void begin();

  // An image of the run is about to be written: the first time, the record
  // is written first, so that no image of the run stands before a record
  // names the run. Never throws: an image written without it is never
  // taken for the run's, should the run be killed.
  void aboutToWrite();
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

  // Called with the record's name after each write of it (a run's plan
  // learns what its name holds now: RunPlan::committed); an empty function
  // ends it.
  void onRecordWritten(std::function<void(const std::string&)> written);

  // What this run wrote so far, as it wrote it: its images, then its record
  // as last written (when it was). A stopped or failed run removes these
  // and nothing else (writtenByTheRun).
  std::vector<kvr::FileIdentity> files() const;

private:
  kvr::MadeFrom withImages(const char* state, std::size_t count) const;
  void write(const char* state);

  const std::string record_;
  const std::string run_;
  kvr::MadeFrom head_;  // settings and inputs, taken when the run starts
  mutable std::mutex mutex_;
  std::vector<kvr::FileIdentity> images_;
  std::vector<kvr::FileIdentity> replaced_;  // not yet written over
  kvr::FileIdentity recordWritten_;
  std::size_t listed_ = 0;  // images in the record on disk
  bool writtenOnce_ = false;
  std::chrono::steady_clock::time_point lastWritten_;
  std::function<void(const std::string&)> toldOfRecord_;
  std::string nameTaken_;  // why the record's name is no more the run's, once it is not
};

}  // namespace runs
