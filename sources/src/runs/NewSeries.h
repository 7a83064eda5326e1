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
// record vouches for (written before records existed, copied in, changed
// since their record) stay with both programs, said in the log; where the
// new run would write over one, the desktop program's question names it and
// the console program, which asks nobody, does not start. The
// reconstructions, results a user would miss, are removed only on the
// user's yes (the desktop program's question names them; the console
// program keeps them). The temporary files a run killed outright left go
// with the rest when its record names their mark, and no others.

#include "runs/Removal.h"
#include "runs/RunPlan.h"

#include <memory>
#include <stdexcept>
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
  // that record, and those no record vouches for (changed since their
  // record, copied in, of an earlier version), which only the yes of a
  // question that named them lets a run write over.
  std::vector<Vouched> rewrittenImages, oldRecord;
  std::vector<std::string> rewrittenUnrecorded;
  // Images under the series' names that the new run does not write again
  // and that no record of the user's vouches for: they stay.
  std::vector<std::string> unrecordedImages;
  // The temporary files of writes that a run killed outright left in the
  // projections folder, by the mark its record names
  // (RecordSweep::unfinishedWrites): removed with the rest, unasked.
  std::vector<Vouched> unfinishedWrites;
  // What a record lists that stays, and why ("proj_0003.tif stays: it has
  // changed since series.key recorded it"), and the files at temporary
  // names that stay, for the log. Nothing the new run writes over.
  std::vector<std::string> kept;
  // The old series is that of a run killed mid-way (its record still says
  // "running"): its images are that run's, told so in the question.
  bool oldRunUnfinished = false;
  // The plan these lists were found for, told what each name held: what the
  // run's commits are held to (RenderRun::setPlan). Set by the overload of
  // staleBeforeANewSeries that makes it.
  std::shared_ptr<RunPlan> plan;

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
  // Nothing of an earlier run is removed or replaced (but unfinished
  // writes, which nobody is asked about).
  bool nothing() const;
};

// A run that asks nobody (the console program's) refused before it writes or
// removes anything: it would write over files that no record vouches for as
// an earlier run's. The message names them and says how to go on.
class RunRefused : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Why a run that asks nobody does not start over `files`, files no record
// vouches for at names it writes, named by their ends: "<run> does not start:
// it would write over 2 file(s) <where> that no record vouches for as an
// earlier run's files (proj_0001.tif, series.key): ...", then what was left
// undone (`untouched`) and "Move these files elsewhere or delete them,
// <otherwise>".
std::string refusalOverUnvouched(const std::string& run, const std::vector<std::string>& files,
                                 const std::string& where, const std::string& untouched, const std::string& otherwise);

// The images among `files` (their records left out), as they were found.
std::vector<kvr::FileIdentity> imagesAmong(const std::vector<Vouched>& files);

// The lists above for a run of `plan` (RunPlan): files made from the series
// in its projections folder, in that folder, in the project's "tmp" folder
// and in its reconstruction folder, and the old series' images; every name
// on the plan that holds a file no record vouches for is one the run would
// write over (rewrittenUnrecorded), whatever its kind (an image, a record,
// a Monte Carlo or merged image). The plan is told what each name holds,
// which each commit of the run is held to.
StaleBeforeANewSeries staleBeforeANewSeries(RunPlan& plan);
// The same for a run of `next` into `projectionsFolder`, its plan that of
// the acquisition with the scatter chain when `next` simulates scatter.
// Throws std::runtime_error naming a folder whose link leads nowhere or back
// to itself.
StaleBeforeANewSeries staleBeforeANewSeries(const World& next, const std::string& projectionsFolder);

// The same lists for a run that asks nobody: RunRefused, naming the files by
// their ends and the folder and saying how to go on, when the new run would
// write over a file no record vouches for (rewrittenUnrecorded).
StaleBeforeANewSeries staleUnasked(RunPlan& plan);

// Logs what stays of the folders: the kept notes, and the images no record
// vouches for that the new run does not write over.
void sayWhatStays(const StaleBeforeANewSeries& stale, const std::string& projectionsFolder);

// What the clean-up before a run removes of `stale`: files(withAsked) and
// the unfinished writes, what stays logged (sayWhatStays), and so is what
// goes unasked. Without the yes of a question (`withAsked` false) RunRefused
// where the run would write over a file no record vouches for (nothing is
// written then); with it, the log says the run writes over them. The run's
// record (`record`) lists the old images the run writes over as those it
// replaces; when images of the old series go, it first replaces the old
// series' record (SeriesRecorder::begin); std::runtime_error naming the
// record when it cannot be written (then nothing may go).
std::vector<Vouched> beginCleanUp(const StaleBeforeANewSeries& stale, const std::string& projectionsFolder,
                                  SeriesRecorder& record, bool withAsked);

// The console program's clean-up of `stale` (staleUnasked): beginCleanUp
// without the reconstructions (it asks nobody), then the removal. Throws
// std::runtime_error naming the files that could not be removed, or the
// record when it cannot be written (nothing is removed then).
void removeStaleBeforeANewSeries(const StaleBeforeANewSeries& stale, const std::string& projectionsFolder,
                                 SeriesRecorder& record);

}  // namespace runs
