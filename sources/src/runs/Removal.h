#pragma once
// The one rule every removal of the project's files takes: a run's clean-up
// before a new series, an edit that makes results stale, Stop, a failed run,
// Quit during a run. A file is removed only when
// - a record of this project vouches that this project made it: the user's
//   own record (another user's in a shared folder is not used), lying in
//   one of the project's folders, whose inputs all lie in the project's
//   projections folder and are still the files it read, its names told from
//   where the record really is (a record in a shared scratch folder, of
//   another project, names that project's images; one whose inputs are gone
//   vouches for nothing) - for Stop and a failed run, the run's own account
//   of what it wrote;
// - it is the file the record names: the same identity, or at the same size
//   the same content (a copy), and, when it is removed, still the very file
//   found then (its status taken again);
// - it lies directly in one of the project's folders (ProjectFolders), a
//   regular file, under a name this system gives its files there
//   (isResultFileName): no link inside the folder is followed, and a forged
//   record never names a project file or a user's own into a removal.
// One list of Vouched files feeds both the question that names them and the
// removal: nothing is deleted by a name pattern alone.

#include "common/image/AtomicFile.h"
#include "common/image/MadeFrom.h"
#include "runs/ProjectFolders.h"
#include "world/ResultFiles.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace runs {

// What the record that vouched for a file says it is: the kinds a question names.
enum class MadeKind {
  SeriesImages,       // radiographs, reference and dark images, by their series' record
  BandImages,         // the band images of those, by the same record
  ReplacedImages,     // an earlier series' images that the run of that record was writing over
  MergedSeries,       // the radiographs with scatter, by the record of their merge
  ScatterImages,      // the Monte Carlo scatter images, by their own record or a merge's
  MeanImages,         // mean flat and dark images
  PreprocessedStack,  // the preprocessed projections of a reconstruction
  Reconstruction,     // volumes and slices
  Preview,            // the preview images of the project
  OtherMade,          // made by this project, of no kind above
  Record,             // a record, going with the files it stands for
  UnfinishedWrite,    // a temporary file a run killed outright left, by the mark its record names
};

// The kind of the files a record stands for (its outputs), from its settings
// and the kinds of its inputs.
MadeKind madeKindOf(const kvr::MadeFrom& record);

struct Vouched {
  // Directly in one of the project's folders, by the name the project gives it.
  std::string file;
  MadeKind kind = MadeKind::OtherMade;
  // As it was found when listed: the removal takes only this very file.
  kvr::FileIdentity found;
};

// The records of one folder of the project and what they vouch for. `names`:
// the names this system gives its files there; `projections`: the project's
// projections folder, which a made file's record must name an input in;
// `kept` is told, for the log, what a record lists that stays and why.
class RecordSweep {
public:
  RecordSweep(const ProjectFolder& here, ResultKind names, const ProjectFolder& projections,
              std::vector<std::string>& kept)
      : here_(here), names_(names), projections_(projections), kept_(kept) {}

  // The made files of this project's records here (only those `take`
  // accepts, when given), each with the scatter images a merge was made
  // from, then the records themselves. The scatter images' own record,
  // made from the set-up and no file, is this project's as the series' is:
  // the user's own, in the projections folder.
  std::vector<Vouched> madeFiles(bool (*take)(const kvr::MadeFrom&) = nullptr) const;
  // The images the series' record (series.key) vouches for, with their band
  // images, the images of the run that its record does not list yet, each
  // proven the run's by its mark (unlistedImagesOfItsRun: a run killed
  // mid-way), and the earlier series' images it lists as those the run was
  // replacing; then the record. `killedRun`, when given, is told whether
  // the record is that of a run killed mid-way (isOfAKilledRun).
  std::vector<Vouched> seriesImages(bool* killedRun = nullptr) const;
  // The user's own record at `path`, read; none otherwise, saying so in
  // `kept` when another user wrote it.
  std::optional<kvr::MadeFrom> ownRecord(const std::string& path) const;
  // `listed` as the record at `record` vouches for it: directly here, a
  // regular file of a name of `names` (a series image or a band image of
  // one when `seriesImage`),
  // the very file the record names. None, said in `kept`, otherwise.
  std::optional<Vouched> vouched(const kvr::FileIdentity& listed, const std::string& record, MadeKind kind,
                                 bool seriesImage = false) const;
  // The temporary files of writes that never finished here
  // ("<name>.<mark>-<counter>.part", a name of `names` before it) that a
  // record of the user's here names the writer of (seriesrecord::
  // kTemporaryNames: the process of a run killed outright): regular files
  // of the user's own, directly here. Every other file at such a name stays
  // (a user's file, one of an earlier version, whose name carries no mark,
  // one of a mark no record here names), said in `kept`. For a run that
  // holds the folder's lock: no write of another run is in flight.
  std::vector<Vouched> unfinishedWrites() const;
  // The same for the writes of the one writer of `mark` (the run whose name
  // file the lock found left behind, kvr::FolderLock::left): files of other
  // marks are not looked at; those of this mark that stay are said in `kept`.
  std::vector<Vouched> writesOf(const std::string& mark) const;

private:
  std::vector<Vouched> unfinishedOf(const std::set<std::string>* marks) const;
  void take(const std::string& record, const kvr::MadeFrom& made, std::vector<Vouched>& out) const;

  const ProjectFolder& here_;
  const ResultKind names_;
  const ProjectFolder& projections_;
  std::vector<std::string>& kept_;
};

// What a removal of that kind deletes once an edit has made it stale, as the
// records vouch for it: Projections, the series (its record's images) and
// what its records there made from it; Scatter, the merged series with its
// scatter images; Reconstructions, the volumes and slices; Temporary, the
// preprocessed projections and mean images; Preview, the previews (in
// `folders.previews`). What a record lists that stays is logged.
std::vector<Vouched> vouchedFor(const ProjectFolders& folders, ResultKind kind);
// The same list, what stays told in `kept` rather than logged: for a listing
// made ahead of the removal, again at every change of the folders.
std::vector<Vouched> vouchedFor(const ProjectFolders& folders, ResultKind kind, std::vector<std::string>& kept);

// Whether the files hold a result a user would miss: the images of a series,
// a merged series or its scatter images, volumes and slices; not the caches
// (mean images, preprocessed stacks), the previews nor the records. What an
// edit's question names.
bool holdsResultsToMiss(const std::vector<Vouched>& files);

// What a stopped or failed run wrote, as its own accounts list it
// (SeriesRecorder::files, ScatterMerge::written): its images, merged images
// and record that are still the files it wrote.
std::vector<Vouched> writtenByTheRun(const ProjectFolders& folders, const std::vector<kvr::FileIdentity>& written);

// The meshes of the project's data folder that its account vouches for
// (world/MeshAccount.h): listed there by this project's own account, directly
// in the data folder, a regular file named ".stl", still the file put there
// (the same identity, or the same content in a copied project). Nothing when
// the data folder is a link (a folder other projects may share) or keeps no
// account it can read (a project written by an earlier version): why is
// told in `kept`, for the log.
std::vector<Vouched> meshesPutIn(const ProjectFolder& data, std::vector<std::string>& kept);

// Deletes every listed file that is, when its turn comes, still the regular
// file that was listed (its status taken again); one that is gone is done,
// one that has changed stays (logged). Never throws: removals run on
// threads of their own.
RemovalReport removeVouched(const std::vector<Vouched>& files, const RemovalProgress& progress = {});

// How sure "this record is this project's" must be, told from its inputs
// (a made file's record names the images it was made from; a record of
// another project, in a folder the two share, names that project's).
enum class OwnRecord {
  // To remove what it lists: every input it names lies in the project's
  // projections folder and is there now, the very file it read. One whose
  // inputs are gone, or lie elsewhere, vouches for nothing.
  EveryInputHereUnchanged,
  // To write over the file it stands for (a result of an earlier run of
  // this project): one of its inputs is named in the projections folder,
  // whatever has become of it since.
  SomeInputNamedHere,
};
// Whether `made` is a record of this project's results, as `how` asks: the
// one rule of both, removal and the write guard.
bool isThisProjectsRecord(const kvr::MadeFrom& made, const ProjectFolder& projections, OwnRecord how);

// The user's own record at `path` (a regular file there, not through a
// link), read; none otherwise, saying so in `kept` when another user wrote it.
std::optional<kvr::MadeFrom> ownRecordAt(const std::string& path, std::vector<std::string>& kept);

// What stands at each of `names` (absolute, lexically normal) as the record
// at `record` vouches for it: the names found free, and those holding a link
// (replaced by a writer, never followed), the record itself (the user's own)
// or a regular file that record lists (that very file, or a copy of it), are
// `found`, with what a commit there must find; any other file is the user's.
struct NamesLooked {
  std::vector<std::pair<std::string, kvr::NameAtCommit>> found;
  std::vector<std::string> users;
};
NamesLooked lookAtNames(const std::vector<std::string>& names, const std::string& record);
// The same, a regular file vouched for when `vouchedFor` says so.
NamesLooked lookAtNames(const std::vector<std::string>& names,
                        const std::function<bool(const std::string&)>& vouchedFor);

// What the log is told of a file a record lists that stays: "<file> stays: <why>".
std::string staysNote(const std::string& path, const std::string& why);

// Whether a regular file stands at `path` itself (a link there is no file of
// the folder's).
bool isPlainFile(const std::string& path);

// "proj_0002.tif, proj_0003.tif and 78 others": the first few names of a
// list, for a message that never grows with it.
std::string someNames(const std::vector<std::string>& paths);
// "/p/reconstruction and /p/tmp": the folders of a list's files, each once,
// in the order met.
std::string theirFolders(const std::vector<std::string>& paths);

}  // namespace runs
