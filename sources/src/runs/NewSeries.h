#pragma once
// What a new series makes stale, for both programs: the files made from the
// series it replaces (the merged series with the scatter images it was made
// from, the mean flat and dark images, the preprocessed stacks, the volumes
// and slices reconstructed from it), found by the records that list them, and
// the images of the replaced series that the new run will not write again,
// found by that series' record. The project's folders are resolved first
// (ProjectFolders): a link the user put at one is honoured.
//
// Every file listed is one the removal rule takes (runs/Removal.h): a record
// of this project vouches for it. Images under the series' names that no
// record vouches for (written before records existed, copied in) stay with
// both programs, said in the log; those the new run writes over are named
// in the desktop program's question. The reconstructions, results a user
// would miss, are removed only on the user's yes (the desktop program's
// question names them; the console program keeps them).

#include "runs/Removal.h"

#include <string>
#include <vector>

class World;

namespace runs {

class SeriesRecorder;

struct StaleBeforeANewSeries {
  // Made from the old series, each with its record.
  std::vector<Vouched> madeFromOldSeries;
  // The old series' images that the new run does not write again, as its record vouches for them.
  std::vector<Vouched> oldImagesNotRewritten;
  // Volumes and slices whose records say they were reconstructed from images
  // of the projections folder, with their records.
  std::vector<Vouched> reconstructions;
  // Images under the names the new run writes, replaced as it writes them
  // (not removed before): those the old series' record vouches for, with
  // that record, and the others.
  std::vector<Vouched> rewrittenImages, oldRecord;
  std::vector<std::string> rewrittenUnrecorded;
  // Images under the series' names that the new run does not write again
  // and that no record of the user's vouches for: they stay.
  std::vector<std::string> unrecordedImages;
  // What a record lists that stays, and why ("proj_0003.tif: changed since
  // the run wrote it"), for the log.
  std::vector<std::string> kept;
  // The old series is that of a run killed mid-way (its record still says
  // "running"): its images are that run's, told so in the question.
  bool oldRunUnfinished = false;

  // The first two lists, then, when the user's yes covers them, the reconstructions.
  std::vector<Vouched> files(bool withAsked) const;
  // The old series' images the new run writes over, as they were found:
  // what the new run's record lists as those it replaces until it has
  // (SeriesRecorder::replacing).
  std::vector<kvr::FileIdentity> imagesWrittenOver() const;
  // What the user's yes lets the run replace besides: the old series'
  // images it writes over, and their record. A run stopped or failed before
  // it wrote over all of them removes those still as listed, so that no
  // half of the series the user agreed to replace stays behind.
  std::vector<Vouched> replacedOnYes() const;
  // Nothing of an earlier run is removed or replaced.
  bool nothing() const;
};

// The images among `files` (their records left out), as they were found.
std::vector<kvr::FileIdentity> imagesAmong(const std::vector<Vouched>& files);

// The lists above for a run of `next` into `projectionsFolder`: files made
// from the series there, in that folder, in the project's "tmp" folder and in
// its reconstruction folder, and the old series' images. Throws
// std::runtime_error naming a folder whose link leads nowhere or back to itself.
StaleBeforeANewSeries staleBeforeANewSeries(const World& next, const std::string& projectionsFolder);

// What the clean-up before a run removes of `stale`: files(withAsked), the
// kept ones and the unrecorded images logged. The run's record (`record`)
// lists the old images the run writes over as those it replaces; when
// images of the old series go, it first replaces the old series' record
// (SeriesRecorder::begin); std::runtime_error naming the record when it
// cannot be written (then nothing may go).
std::vector<Vouched> beginCleanUp(const StaleBeforeANewSeries& stale, const std::string& projectionsFolder,
                                  SeriesRecorder& record, bool withAsked);

// The console program's clean-up: beginCleanUp without the reconstructions
// (it asks nobody), then the removal. Throws std::runtime_error naming the
// files that could not be removed, or the record when it cannot be written
// (nothing is removed then).
void removeStaleBeforeANewSeries(const World& next, const std::string& projectionsFolder, SeriesRecorder& record);

}  // namespace runs
