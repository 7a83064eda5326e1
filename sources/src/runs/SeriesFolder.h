#pragma once
// The reader of a projections folder: its series' record and the images
// there, read without the World (the judge, SeriesJudge.h, tells them
// against one), and the images of a run whose record does not list them all.
//
// A run's record is written at most once a second: a run killed outright
// (SIGKILL, the memory killer, a power cut of the program) leaves images its
// record does not list. They are told by proof alone, never by their times:
// an image of a name the run writes (its kinds, within its counts, its band
// names), a regular file of the user's own with no other name, that carries
// the run's mark (kvr::ImageMark) naming that very file, its pixels those
// the mark digests. A copy of another image (with its times kept or not), a
// hard link, another user's file, a name beyond the run's counts and a file
// written at the name after the run was killed are never the run's.

#include "common/image/MadeFrom.h"
#include "runs/SeriesRecorder.h"
#include "world/SeriesState.h"

#include <memory>
#include <string>
#include <vector>

namespace runs {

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
  // The images of the series' names there that no record lists (neither
  // among the run's images nor among those it replaces) and that are not
  // proven the run's.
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

// The images the run of `record` (the series' record of `folder`) wrote
// that the record does not list as they are now (a run killed between two
// writes of it, or one whose last write found no room), each proven the
// run's as the head of this file says. Empty while another program holds
// the folder, and for a record of an earlier version, which names no run.
// Reads the header of each candidate, and the pixels of a marked one.
std::vector<kvr::FileIdentity> unlistedImagesOfItsRun(const std::string& folder, const kvr::MadeFrom& record);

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

}  // namespace runs
