#pragma once
// The plan of a run's files, made in one place before its first write: the
// project's folders, each resolved once (ProjectFolders), and every name the
// run will write there, of every kind. The guard before the run
// (runs/NewSeries.h) looks at every name on it, and the names it found free
// or holding a file vouched for are what each commit of the run is held to
// (kvr::ScopedCommitPlan): a name that was free is taken only while it is
// still free, a name that held a vouched file is replaced only while it
// still holds that file. A writer asked for a name off the plan is a fault
// (std::logic_error in tests).
//
// The names are told by rule (the counts of the run), never listed one by
// one: a plan costs the same for 2 images as for 2^31, which the checks
// refuse only after the question before a run has looked at the folder.

#include "common/image/AtomicFile.h"
#include "runs/ProjectFolders.h"

#include <boost/filesystem/path.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class World;

namespace runs {

// What a planned name is.
enum class PlannedKind {
  Radiograph,    // "proj_<i>.tif"
  Reference,     // "ref_<i>.tif"
  Dark,          // "dark_<i>.tif"
  BandImage,     // "proj_<i>_component_<b>.tif", "ref_<i>_component_<b>.tif"
  SeriesRecord,  // "series.key"
  ScatterImage,  // the Monte Carlo stage's "MCS_scatter_filtered_<i>.tif"
  ScatterRecord,  // their record "MCS_scatter.key"
  MergedImage,   // the merge's "proj_<i><W>x<H>x1.raw"
  MergeRecord,   // the merge's "scatterMerge_<W>x<H>.key"
  // A reconstruction's: its volume "rec_<X>x<Y>x<Z>.raw", its preprocessed
  // stack in "tmp", its mean reference and dark images, and their records.
  ReconstructionFile,
  ReconstructionRecord,
  // A preview's: its image "preview_<mode>_0000.tif" (the Monte Carlo
  // preview's four), its band images, and the record beside each image.
  PreviewImage,
  PreviewBandImage,
  PreviewRecord,
  // Files of fixed names that one record lists, not beside each of them
  // (ofNames): the Monte Carlo engine's running sums, its phase-space file.
  NamedFile,
  NamesRecord,
};

class RunPlan {
public:
  // An acquisition of `world` into `projectionsFolder` (an absolute folder,
  // resolved already against its base): the series' images, their band
  // images when the World saves them, and the series' record; with
  // `scatterChain`, the Monte Carlo stage's images at its sampled angles and
  // their record, and the merged images and the merge's record. Throws
  // std::runtime_error naming a folder whose link leads nowhere.
  static RunPlan ofAcquisition(const World& world, const std::string& projectionsFolder, bool scatterChain);
  // A reconstruction of the series in `projectionsFolder` into
  // `reconstructionsFolder` (both there already): the files it makes
  // (`made`: the engine's volume, stack and mean images, a handful of names
  // known once it is assembled) and the record beside each. It writes into
  // those two folders and the folders of its names ("tmp").
  static RunPlan ofReconstruction(const std::string& projectionsFolder, const std::string& reconstructionsFolder,
                                  const std::vector<std::string>& made);

  // The preview of `world` (one projection at its preview angle,
  // previewJob) under `prefix`, "<previews folder>/preview_": the image of
  // its render mode in `format`, its band images when the World saves them,
  // and its record; with `monteCarlo`, the Monte Carlo preview's four images
  // (MCS_direct, MCS_scatter, MCS_scatter_filtered, MCS_total) and their
  // records. It writes nothing else of the previews' names there. Throws
  // std::runtime_error naming a previews folder whose link leads nowhere.
  static RunPlan ofPreview(const World& world, const std::string& prefix, bool monteCarlo,
                           const std::string& format = "tif");

  // The files `files` (absolute, in one folder) that a run rewrites or
  // appends to while it goes, all of them listed by the one record at
  // `record`; `run` names the run in what a refused commit says ("the Monte
  // Carlo simulation"). It writes nothing else there: the names share their
  // folder with the project's own files.
  static RunPlan ofNames(const std::vector<std::string>& files, const std::string& record, const std::string& run);

  const ProjectFolders& folders() const { return folders_; }
  // What `file` (any spelling of it) is on the plan; none when it is off it.
  std::optional<PlannedKind> kindOf(const std::string& file) const;
  bool has(const std::string& file) const { return kindOf(file).has_value(); }
  // Whether `file` lies in a folder the run writes into, on the plan or not
  // (for a preview, whether it has a preview's name in the previews folder).
  bool writesInto(const boost::filesystem::path& file) const;
  // The names on the plan that hold something now (a file, a link, a
  // folder), in the projections folder by the name the project gives it,
  // sorted.
  std::vector<std::string> namesTaken() const;

  // What the guard found at each name, as the commits are held to it: by
  // default free; `holding` a file it vouched for (or the user agreed to
  // replace); a name the run has committed to holds what it committed
  // (committed, called by the writer after each commit).
  void expectHolding(const std::string& file, unsigned long long device, unsigned long long inode);
  // The expectations are the run's shared state, learned on any thread.
  void committed(const std::string& file) const;
  // Every name as it stands now: a run whose guard looked before (the
  // desktop program's question, its clean-up done) holds its commits to
  // what the names hold as it starts.
  void holdWhatIsThere();
  // What a commit onto `file` is held to; none when the name is off the plan.
  std::optional<kvr::NameAtCommit> atCommit(const std::string& file) const;
  // A writer's record at `file` is still what the plan found there (or what
  // the run put there), else kvr::NameChangedError naming it, `writer`
  // heading the message; the name is free afterwards, as far as the plan
  // knows: its caller removes what stood there.
  void refuseAChangedName(const std::string& file, const std::string& writer) const;

private:
  friend class ScopedRunPlan;
  explicit RunPlan(ProjectFolders folders);

  struct Counts {
    int projections = 0, references = 0, darks = 0, bands = 0;
    bool scatter = false;
    int angleStep = 1;  // the Monte Carlo stage's: every step-th angle and the last
    int width = 0, height = 0;
  };
  std::optional<PlannedKind> kindOfName(const std::string& name) const;
  void hold(const std::string& file, const kvr::NameAtCommit& expected) const;
  // A name on the plan as the expectations keep it, whichever name of its folder it is spelled through.
  std::string key(const std::string& file) const;

  struct Expectations {
    std::mutex mutex;
    // The names found holding a file, or committed to; any other is free.
    std::map<std::string, kvr::NameAtCommit> byName;
  };

  ProjectFolders folders_;
  Counts counts_;
  // Names listed one by one (absolute and lexically normal), with their
  // kinds: a reconstruction's, a preview's. A plan of such names has no rule.
  std::map<std::string, PlannedKind> listed_;
  // A preview's plan speaks for the previews' names of its folder alone:
  // the project file, its autosave and the Monte Carlo engine's own files
  // share that folder.
  bool previewsOnly_ = false;
  // A plan of names (ofNames) speaks for those names alone.
  bool namesOnly_ = false;
  // What a refused commit says the look at its name came before.
  std::string before_ = kvr::NameAtCommit().before;
  // Shared by the threads of the run that commit.
  std::unique_ptr<Expectations> expected_;
};

// For as long as it lives, every commit in this process is held to `plan`
// where the plan names the target (kvr::ScopedCommitPlan); a commit into
// a folder the run writes into (writesInto) under a name off the plan is let through,
// or, once namesOffThePlanFail(true), refused with std::logic_error naming
// it (the tests' way to find a writer the plan does not know). Each commit
// onto a name on the plan teaches it what the name holds now (committed):
// the run's next commit there replaces its own file.
class ScopedRunPlan {
public:
  explicit ScopedRunPlan(const RunPlan& plan);

private:
  kvr::ScopedCommitPlan scoped_;
};

void namesOffThePlanFail(bool fail);

// Before a writer's first image: the record at `record`, of the images it is
// about to write again, goes, so that no record stands beside images it does
// not describe. With a plan, a file at that name that the plan did not find
// there (another program's) stays, and kvr::NameChangedError names it; the
// writer's own record later takes the name while it is still free. Throws
// std::runtime_error naming the record when it cannot be removed.
void removeRecordBeforeWrites(const RunPlan* plan, const std::string& record, const std::string& writer);

}  // namespace runs
