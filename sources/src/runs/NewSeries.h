#pragma once
// What a new series makes stale, for both programs: the files made from the
// series it replaces (the merged series with the scatter images it was made
// from, the mean flat and dark images, the preprocessed stacks, the volumes
// and slices reconstructed from it), found by the records that list them, and
// the images of the replaced series that the new run will not write again,
// found by that series' record.
//
// A record never licenses a deletion by itself: it is a file in a folder
// that others may write into (a shared sticky folder), copy into or edit. A
// file a record lists is taken only when
// - the record is the user's own: a record of another user is not used;
// - the file lies directly inside a real folder of the project, a regular
//   file (a link is never followed, at the folder nor at the file);
// - its name is one this system gives its files there (isResultFileName): a
//   project file or a user's own file never is, whatever a record says;
// - it is the file the record says was made (kvr::sameFile: the same
//   identity, or the same size and content); a file changed since stays.
// Images under the series' names that no record vouches for (written before
// records existed, copied in) and the reconstructions, results a user would
// miss, are listed apart: only the user's yes may remove them (the desktop
// program's question names them; the console program keeps them).

#include <string>
#include <vector>

class World;

namespace runs {

class SeriesRecorder;

// Every path lies directly inside a real folder of the project.
struct StaleBeforeANewSeries {
  // Made from the old series, each with its record.
  std::vector<std::string> madeFromOldSeries;
  // The old series' images that the new run does not write again.
  std::vector<std::string> oldImagesNotRewritten;
  // Images under the series' names that the new run does not write again
  // and that no record of the user's vouches for.
  std::vector<std::string> unrecordedImages;
  // Volumes and slices whose records say they were reconstructed from images
  // of the projections folder, with their records.
  std::vector<std::string> reconstructions;
  // Images under the names the new run writes: replaced as it writes them,
  // not removed before.
  std::vector<std::string> rewrittenImages;
  // What a record lists that stays, and why ("proj_0003.tif: changed since
  // the run wrote it"), for the log.
  std::vector<std::string> kept;

  // The first two lists, then, when the user's yes covers them, the
  // unrecorded images and the reconstructions.
  std::vector<std::string> files(bool withAsked) const;
  // Nothing of an earlier run is removed or replaced.
  bool nothing() const { return files(true).empty() && rewrittenImages.empty(); }
};

// The lists above for a run of `next` into `projectionsFolder`: files made
// from the series there, in that folder, in the project's "tmp" folder and in
// its reconstruction folder (each when it is a folder and not a link), and the
// old series' images.
StaleBeforeANewSeries staleBeforeANewSeries(const World& next, const std::string& projectionsFolder);

// What the clean-up before a run of `next` removes, listed now by whoever
// removes it (on its own thread): files(withAsked), the kept ones logged.
// When images of the old series go, the run's record (`record`) first
// replaces the old series' one (SeriesRecorder::begin); std::runtime_error
// naming the record when it cannot be written (then nothing may go).
std::vector<std::string> listStaleBeforeANewSeries(const World& next, const std::string& projectionsFolder,
                                                   SeriesRecorder& record, bool withAsked);

// Removes the files made from the old series and its images that the run
// kept by `record` does not write again (not the unrecorded images nor the
// reconstructions: the console program asks nobody). When
// images go, the run's record first replaces the old series' one
// (SeriesRecorder::begin). Logs, as warnings, what a record lists that
// stays. Throws std::runtime_error naming the files that stay, or the
// record when it cannot be written (nothing is removed then).
void removeStaleBeforeANewSeries(const World& next, const std::string& projectionsFolder, SeriesRecorder& record);

}  // namespace runs
