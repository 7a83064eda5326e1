/*
 * Finds the files in a project's folders that a record vouches for, and deletes them. RecordSweep
 * reads the user's own records, compares each listed identity with what the disk holds now, and
 * returns Vouched entries that carry the identity found; reasons for leaving a file go to the list
 * of notes the caller handed in. removeVouched takes such entries later and compares that identity
 * once more before each deletion, so a file replaced in between stays. lookAtNames applies a
 * similar test to names before they are written, and meshesPutIn does so for the meshes of the
 * data folder, from the account kept there.
 */
#include "runs/Removal.h"

#include "common/core/Log.h"
#include "common/core/UserMessage.h"
#include "common/image/AtomicFile.h"
#include "common/image/InputKinds.h"
#include "runs/ProjectionSeries.h"
#include "runs/ScatterRecord.h"
#include "runs/SeriesRecord.h"
#include "runs/SeriesRecorder.h"
#include "world/MeshAccount.h"

#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>

namespace fs = boost::filesystem;

namespace runs {

namespace {

// The size test has to come first: for a text shorter than the tail the unsigned subtraction would
// wrap, and compare would throw for a position past the end.
bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string nameOf(const std::string& path) { return fs::path(path).filename().string(); }

bool hasInputOfKind(const kvr::MadeFrom& made, const std::string& kind) {
  const auto& inputs = made.inputList();
  return std::any_of(inputs.begin(), inputs.end(), [&kind](const kvr::MadeFrom::Input& in) { return in.kind == kind; });
}

// What the Monte Carlo settings make stale: a merge, and the scatter images' own record.
bool isOfTheScatter(const kvr::MadeFrom& made) {
  const MadeKind kind = madeKindOf(made);
  return kind == MadeKind::MergedSeries || kind == MadeKind::ScatterImages;
}

}  // namespace

// An input that is gone tells nothing of whose it was. Its name is told from
// where the record really is (kvr::readRecord): read through a link into a
// folder another project shares, it names that project's images.
bool isThisProjectsRecord(const kvr::MadeFrom& made, const ProjectFolder& projections, OwnRecord how) {
  // SomeInputNamedHere goes by the names in the record, so it still answers when the inputs are
  // gone. The stricter way reads each input from disk: one that is missing, changed or in another
  // folder makes the answer false.
  const auto& inputs = made.inputList();
  const auto namedHere = [&projections](const kvr::MadeFrom::Input& in) { return projections.holds(in.file.path); };
  if (how == OwnRecord::SomeInputNamedHere) return std::any_of(inputs.begin(), inputs.end(), namedHere);
  // all_of is true for an empty list, so without the first test a record that names no input would
  // count as this project's.
  return !inputs.empty() && std::all_of(inputs.begin(), inputs.end(), [&namedHere](const kvr::MadeFrom::Input& in) {
    if (!namedHere(in)) return false;
    const kvr::FileIdentity now = kvr::FileIdentity::of(in.file.path);
    return now.present && kvr::sameFile(in.file, now);
  });
}

std::string staysNote(const std::string& path, const std::string& why) { return kvr::excerpt(path) + " stays: " + why; }

// lstat looks at the name itself, so a link is not plain even when it leads to a regular file.
bool isPlainFile(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The first test that matches decides, so their order matters. A record with scatter images among
// its inputs and the Monte Carlo setting as well is a MergedSeries, since the inputs are looked at
// before that setting; swapping the two would make it ScatterImages.
MadeKind madeKindOf(const kvr::MadeFrom& record) {
  if (record.settingValue(kReconstructionSetting)) return MadeKind::Reconstruction;
  if (record.settingValue("renderMode")) return MadeKind::Preview;
  if (record.settingValue("rampFilter")) return MadeKind::PreprocessedStack;
  if (hasInputOfKind(record, kvr::inputs::kScatterImages)) return MadeKind::MergedSeries;
  if (record.settingValue(kMonteCarloSetting)) return MadeKind::ScatterImages;
  if (record.settingValue("state")) return MadeKind::SeriesImages;
  const auto& inputs = record.inputList();
  // Reached when none of the settings above is there: the record is of mean images if it has
  // inputs and each is a reference or a dark image. One input of another kind, or no input, gives
  // OtherMade.
  const bool means = !inputs.empty() && std::all_of(inputs.begin(), inputs.end(), [](const kvr::MadeFrom::Input& in) {
    return in.kind == kvr::inputs::kReferenceImages || in.kind == kvr::inputs::kDarkImages;
  });
  return means ? MadeKind::MeanImages : MadeKind::OtherMade;
}

// A missing name, a link or a folder gives nothing and no note. A record of another user gives
// nothing too, but adds a note to `kept`, since the files it lists will then stay.
std::optional<kvr::MadeFrom> ownRecordAt(const std::string& path, std::vector<std::string>& kept) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  // The effective user is compared, the one whose rights the process acts with.
  if (status.st_uid != ::geteuid()) {
    kept.push_back(kvr::excerpt(path) + " was written by another user (user id " + std::to_string(status.st_uid) +
                   "): nothing it lists is deleted");
    return std::nullopt;
  }
  return kvr::readRecord(path);
}

// Sorts the names into those a write may take, each with what was seen there, and those in
// `users`, which hold something no record vouches for.
NamesLooked lookAtNames(const std::vector<std::string>& names,
                        const std::function<bool(const std::string&)>& vouchedFor) {
  NamesLooked looked;
  for (const std::string& name : names) {
    struct stat status {};
    if (::lstat(name.c_str(), &status) != 0) {
      looked.found.emplace_back(name, kvr::NameAtCommit::free());
      continue;
    }
    // A link is accepted without asking vouchedFor, and lstat gives the device and inode of the
    // link itself, not of its target. A folder or another special file is neither a link nor
    // regular, so it goes to `users`.
    if (S_ISLNK(status.st_mode) || (S_ISREG(status.st_mode) && vouchedFor(name)))
      looked.found.emplace_back(name, kvr::NameAtCommit::holding(static_cast<unsigned long long>(status.st_dev),
                                                                 static_cast<unsigned long long>(status.st_ino)));
    else
      looked.users.push_back(name);
  }
  return looked;
}

// The names are judged by one record. Without a record of the user's own there, each regular file
// found at a name goes to `users`. The notes of ownRecordAt are dropped here.
NamesLooked lookAtNames(const std::vector<std::string>& names, const std::string& record) {
  std::vector<std::string> kept;
  const std::optional<kvr::MadeFrom> made = ownRecordAt(record, kept);
  return lookAtNames(names, [&made, &record](const std::string& name) {
    if (!made) return false;
    // The record vouches for its own name, although that name need not be among its outputs.
    if (kvr::normalPath(name) == kvr::normalPath(record)) return true;
    const kvr::FileIdentity now = kvr::FileIdentity::of(name);
    // The path alone is not enough: a file put there since under the same name fails sameFile and
    // is left to the user. The loop goes on after a mismatch because a path can be listed twice.
    for (const kvr::FileIdentity& output : made->outputs())
      if (output.path == now.path && kvr::sameFile(output, now)) return true;
    return false;
  });
}

std::optional<kvr::MadeFrom> RecordSweep::ownRecord(const std::string& path) const { return ownRecordAt(path, kept_); }

// Turns a listed file into one that may be deleted, or gives nothing. A file outside the folder,
// or one that is no plain file, is passed over without a note; a name that does not belong, or
// content that has changed, leaves a note in kept_. `seriesImage` is set when the series' own
// record is the one that lists the file.
std::optional<Vouched> RecordSweep::vouched(const kvr::FileIdentity& listed, const std::string& record, MadeKind kind,
                                            bool seriesImage) const {
  if (!here_.holds(listed.path)) return std::nullopt;
  // The path is built again from the folder and the bare name, so what is looked at and later
  // deleted lies directly in here_.
  const std::string name = nameOf(listed.path), path = here_.file(name);
  if (!isPlainFile(path)) return std::nullopt;
  // An image of a series run passes when the series' record lists it and is refused to the other
  // records. These cannot vouch for a ".key" name either, so a record that lists another record
  // does not get it deleted.
  const bool ours = seriesImage ? isSeriesRunImageName(name)
                                : isResultFileName(name, names_) && !isSeriesRunImageName(name) && !endsWith(name, ".key");
  if (!ours) {
    kept_.push_back(staysNote(path, nameOf(record) + " lists it, but " +
                                        (isResultFileName(name, names_) ? "such a record never stands for it"
                                                                        : "it is no file this program writes")));
    return std::nullopt;
  }
  // The entry carries the identity found now, not the listed one, because removeVouched compares
  // against it later.
  kvr::FileIdentity now = kvr::FileIdentity::of(path);
  if (!kvr::sameFile(listed, now)) {
    kept_.push_back(staysNote(path, "it has changed since " + nameOf(record) + " recorded it"));
    return std::nullopt;
  }
  // The same content: a record that lists it again (a run replacing it) needs no new digest.
  now.digest = listed.digest;
  return Vouched{path, kind, std::move(now)};
}

// A reconstruction folder holds volumes and slices alone, whatever a record
// of an earlier version fails to say of them.
// A record rewritten around a commit (RecordAhead) lists a name twice, the
// file it holds and the one about to take it: either vouches for what is
// there, and only when neither does is it said to stay.
void RecordSweep::take(const std::string& record, const kvr::MadeFrom& made, std::vector<Vouched>& out) const {
  const MadeKind kind = names_ == ResultKind::Reconstructions ? MadeKind::Reconstruction : madeKindOf(made);
  std::vector<std::string> paths;
  // Groups the identities by path, while `paths` keeps the order in which the record first names
  // them; walking the map would give them in alphabetical order instead.
  std::map<std::string, std::vector<const kvr::FileIdentity*>> listed;
  for (const kvr::FileIdentity& file : made.outputs()) {
    std::vector<const kvr::FileIdentity*>& ofThePath = listed[file.path];
    if (ofThePath.empty()) paths.push_back(file.path);
    ofThePath.push_back(&file);
  }
  for (const std::string& path : paths) {
    // Each identity that fails may add a note, and these are cut off again once another one for
    // the same path vouches. With 2 notes before, an old identity that no longer matches adds a
    // third; if the second identity matches, the list goes back to 2.
    const std::size_t notes = kept_.size();
    for (const kvr::FileIdentity* file : listed[path])
      if (std::optional<Vouched> one = vouched(*file, record, kind)) {
        kept_.resize(notes);
        out.push_back(std::move(*one));
        // One entry per path is enough; a second would have removeVouched look for a file it has
        // just deleted.
        break;
      }
  }
  // The scatter images a merge was made from are inputs of its record, not outputs, so they are
  // gathered here under their own kind.
  for (const kvr::MadeFrom::Input& in : made.inputList())
    if (in.kind == kvr::inputs::kScatterImages)
      if (std::optional<Vouched> one = vouched(in.file, record, MadeKind::ScatterImages)) out.push_back(std::move(*one));
  // The record comes after the files it lists. As removeVouched goes through the list in order, a
  // removal that stops halfway leaves the record in place to vouch for the rest.
  out.push_back(Vouched{record, MadeKind::Record, kvr::FileIdentity::of(record)});
}

// `take` is a filter on the records, and null lets each of them through. Note that it hides the
// method of the same name inside this body.
std::vector<Vouched> RecordSweep::madeFiles(bool (*take)(const kvr::MadeFrom&)) const {
  std::vector<Vouched> out;
  if (!here_.exists()) return out;
  std::vector<std::string> records;
  const std::string series = seriesRecordPath(here_.path);
  boost::system::error_code error;
  for (fs::directory_iterator it(here_.path, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string(), path = here_.file(name);
    // The series' record is left out because seriesImages reads it, with other rules for the names
    // it may list.
    if (endsWith(name, ".key") && path != series && isResultFileName(name, names_)) records.push_back(path);
  }
  // A directory is listed in no set order; sorting gives the same order of entries and notes for
  // the same files.
  std::sort(records.begin(), records.end());
  // Previews are made from the set-up alone, never from the projections; so
  // are the scatter images, whose record is the user's own in the
  // projections folder as the series' is.
  const bool fromProjections = names_ != ResultKind::Preview;
  const std::string scatter = scatterRecordPath(projections_.path);
  for (const std::string& record : records) {
    const std::optional<kvr::MadeFrom> made = ownRecord(record);
    // For a record made from the set-up, the check of its inputs against the projections folder is
    // skipped. In the other cases each input has to lie there unchanged, or the record and its
    // files are passed over.
    const bool ofTheSetUp = !fromProjections || record == scatter;
    if (!made || (!ofTheSetUp && !isThisProjectsRecord(*made, projections_, OwnRecord::EveryInputHereUnchanged)) ||
        (take && !take(*made)))
      continue;
    // The explicit `this->` reaches the method; the bare name is the filter parameter here.
    this->take(record, *made, out);
  }
  return out;
}

// Gathers what the series' record lists, the images of its run that it does not list yet, and the
// earlier images the run was to replace, then the record itself.
std::vector<Vouched> RecordSweep::seriesImages(bool* killedRun) const {
  std::vector<Vouched> out;
  const std::string record = seriesRecordPath(here_.path);
  const std::optional<kvr::MadeFrom> made = here_.exists() ? ownRecord(record) : std::nullopt;
  if (!made) return out;
  // Set when a record was read. Without one the flag keeps the caller's value, so the caller has
  // to give it a start value.
  if (killedRun) *killedRun = isOfAKilledRun(here_.path, *made);
  std::vector<kvr::FileIdentity> images = made->outputs();
  // These go through the same checks in vouched() as the listed images do.
  const std::vector<kvr::FileIdentity> unlisted = unlistedImagesOfItsRun(here_.path, *made);
  images.insert(images.end(), unlisted.begin(), unlisted.end());
  std::set<std::string> ofTheRun;
  for (const kvr::FileIdentity& image : images) {
    // Noted before the check, so a path counts as the run's even when its image is not vouched
    // for. The loop over replaced images below then skips it.
    ofTheRun.insert(image.path);
    const MadeKind kind = bandImageName(nameOf(image.path)) ? MadeKind::BandImages : MadeKind::SeriesImages;
    if (std::optional<Vouched> one = vouched(image, record, kind, true)) out.push_back(std::move(*one));
  }
  // An earlier image the run wrote over before its record said so is the run's now.
  for (const kvr::MadeFrom::Input& in : made->inputList())
    if (in.kind == seriesrecord::kReplacedImages && !ofTheRun.count(in.file.path))
      if (std::optional<Vouched> one = vouched(in.file, record, MadeKind::ReplacedImages, true))
        out.push_back(std::move(*one));
  out.push_back(Vouched{record, MadeKind::Record, kvr::FileIdentity::of(record)});
  return out;
}

namespace {

// The marks of temporary names that the user's own records in `folder`, of
// names of `names`, say their writers' were.
std::set<std::string> recordedTemporaryMarks(const ProjectFolder& folder, ResultKind names) {
  // A set, as several records can name the same writer. Names that are no ".key" of this kind of
  // result are passed over, and so is a setting that isWriterMark does not accept.
  std::set<std::string> marks;
  // Another user's record is said so where what it lists is looked at.
  std::vector<std::string> unsaid;
  // With the error_code form a folder that cannot be listed ends the loop instead of throwing; the
  // marks found up to then are returned.
  boost::system::error_code error;
  for (fs::directory_iterator it(folder.path, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!endsWith(name, ".key") || !isResultFileName(name, names)) continue;
    if (const std::optional<kvr::MadeFrom> made = ownRecordAt(folder.file(name), unsaid))
      if (std::optional<std::string> mark = made->settingValue(seriesrecord::kTemporaryNames);
          mark && kvr::isWriterMark(*mark))
        marks.insert(*mark);
  }
  return marks;
}

}  // namespace

std::vector<Vouched> RecordSweep::unfinishedWrites() const { return unfinishedOf(nullptr); }

std::vector<Vouched> RecordSweep::writesOf(const std::string& mark) const {
  // An empty mark would match the temporary names that carry none, and these would then be noted
  // as staying.
  if (mark.empty()) return {};
  const std::set<std::string> marks{mark};
  return unfinishedOf(&marks);
}

// `marks`: those of one writer, other marks unsaid; none: those the records
// here name, every other file at a temporary name said to stay.
std::vector<Vouched> RecordSweep::unfinishedOf(const std::set<std::string>* marks) const {
  std::vector<Vouched> out;
  if (!here_.exists()) return out;
  std::vector<std::string> unfinished;
  boost::system::error_code error;
  for (fs::directory_iterator it(here_.path, error), end; !error && it != end; it.increment(error)) {
    // The target is the name the temporary file was to take. It is the target that must be a
    // result of this kind, since the temporary name itself is a different one.
    const std::string name = it->path().filename().string(), target = kvr::temporaryFileTarget(name);
    if (!target.empty() && isResultFileName(target, names_) && (!marks || marks->count(kvr::temporaryNameMarkOf(name))))
      unfinished.push_back(here_.file(name));
  }
  // Returning here spares reading the folder's records when there is nothing to judge.
  if (unfinished.empty()) return out;
  std::sort(unfinished.begin(), unfinished.end());
  // With a given mark that mark is accepted as it is, and no record has to name it.
  const std::set<std::string> recorded = marks ? *marks : recordedTemporaryMarks(here_, names_);
  std::vector<std::string> unmarked, ofNoRecord, notTheUsers;
  for (const std::string& path : unfinished) {
    struct stat status {};
    // A writer may have finished or removed its temporary file since the folder was listed, so one
    // that is gone is passed over without a note.
    if (::lstat(path.c_str(), &status) != 0) continue;
    const std::string mark = kvr::temporaryNameMarkOf(nameOf(path));
    // The tests go from the name to the file, and the first that fails gives the reason in the
    // note. A link whose name carries no mark is counted as unmarked, not as a link.
    if (mark.empty())
      unmarked.push_back(path);
    else if (!recorded.count(mark))
      ofNoRecord.push_back(path);
    else if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid())
      notTheUsers.push_back(path);
    else
      out.push_back(Vouched{path, MadeKind::UnfinishedWrite, kvr::FileIdentity::of(path)});
  }
  const std::pair<const std::vector<std::string>*, const char*> stay[] = {
      {&unmarked, "their names carry no writer's mark of this program (a user's files, or an earlier version's)"},
      {&ofNoRecord, "no record there names the process whose mark their names carry"},
      {&notTheUsers, "they are no regular files of the user's (a link, another user's file)"}};
  // One note per reason rather than per file, with the count and a few of the names.
  for (const auto& [files, why] : stay)
    if (!files->empty())
      kept_.push_back(std::to_string(files->size()) + " file(s) at temporary names in " + kvr::excerpt(here_.path) +
                      " stay (" + someNames(*files) + "): " + why);
  return out;
}

// For projections the series' images and record come first, then what the other records there
// list. For scatter results the sweep is narrowed to merges and the scatter images' own record.
std::vector<Vouched> vouchedFor(const ProjectFolders& folders, ResultKind kind, std::vector<std::string>& kept) {
  const RecordSweep sweep(folders.of(kind), kind, folders.projections, kept);
  std::vector<Vouched> out;
  if (kind == ResultKind::Projections) out = sweep.seriesImages();
  const std::vector<Vouched> made = sweep.madeFiles(kind == ResultKind::Scatter ? &isOfTheScatter : nullptr);
  out.insert(out.end(), made.begin(), made.end());
  return out;
}

// For a caller that does not show the notes itself: they go to the log as warnings.
std::vector<Vouched> vouchedFor(const ProjectFolders& folders, ResultKind kind) {
  std::vector<std::string> kept;
  std::vector<Vouched> out = vouchedFor(folders, kind, kept);
  for (const std::string& note : kept) KVR_LOG(warning) << note;
  return out;
}

// Separates results from files such as previews, means and records. One entry of the first group
// is enough for true, and an empty list gives false. The switch has no default, so a compiler that
// checks switches over an enum can point out a kind added later.
bool holdsResultsToMiss(const std::vector<Vouched>& files) {
  return std::any_of(files.begin(), files.end(), [](const Vouched& file) {
    switch (file.kind) {
      case MadeKind::SeriesImages:
      case MadeKind::ReplacedImages:
      case MadeKind::MergedSeries:
      case MadeKind::ScatterImages:
      case MadeKind::Reconstruction:
        return true;
      case MadeKind::MeanImages:
      case MadeKind::PreprocessedStack:
      case MadeKind::Preview:
      case MadeKind::OtherMade:
      case MadeKind::Record:
      case MadeKind::UnfinishedWrite:
        break;
    }
    return false;
  });
}

// Works from the identities the run itself reports, without reading a record. A file outside the
// projections folder, of an unexpected name or no longer plain is passed over silently; one that
// has changed since is left with a warning.
std::vector<Vouched> writtenByTheRun(const ProjectFolders& folders, const std::vector<kvr::FileIdentity>& written) {
  std::vector<Vouched> out;
  for (const kvr::FileIdentity& file : written) {
    const std::string name = nameOf(file.path), path = folders.projections.file(name);
    const bool record =
        path == seriesRecordPath(folders.projections.path) || path == scatterRecordPath(folders.projections.path);
    // An image of the series run is ruled out first, so that a name both tests accept is not taken
    // for a merged one.
    const bool image = isSeriesRunImageName(name), merged = !image && isResultFileName(name, ResultKind::Scatter);
    if (!folders.projections.holds(file.path) || !(record || image || merged) || !isPlainFile(path)) continue;
    // Here too the order decides: a series run image whose name isSeriesImageName refuses is a
    // band image, and what is left after both is a merged one.
    const MadeKind kind = record                ? MadeKind::Record
                          : isSeriesImageName(name) ? MadeKind::SeriesImages
                          : image                  ? MadeKind::BandImages
                                                   : MadeKind::MergedSeries;
    kvr::FileIdentity now = kvr::FileIdentity::of(path);
    if (kvr::sameFile(file, now))
      out.push_back(Vouched{path, kind, std::move(now)});
    else
      KVR_LOG(warning) << kvr::excerpt(path) << " stays: it has changed since the run wrote it";
  }
  return out;
}

namespace {

// Whether a ".stl" file lies directly in the folder (what the sweep would look at); true when
// the folder cannot be listed, so that what may be there is said.
bool holdsAMesh(const ProjectFolder& data) {
  boost::system::error_code error;
  for (fs::directory_iterator it(data.path, error), end; !error && it != end; it.increment(error))
    if (it->path().extension() == ".stl") return true;
  // An error may have ended the loop before a mesh was met, so it counts as a possible mesh; a
  // folder read to its end without one gives false.
  return bool(error);
}

// The account of the data folder, when this project keeps one there that may vouch for anything.
std::optional<kvr::MadeFrom> meshAccount(const ProjectFolder& data, std::vector<std::string>& kept) {
  // When the folder is a link, the account is not even read, and the note says where the link
  // leads.
  if (data.leadsTo != data.path) {
    kept.push_back("No mesh of " + kvr::excerpt(data.path) + " is removed: it is a link to " +
                   kvr::excerpt(data.leadsTo) + ", a folder other projects may share");
    return std::nullopt;
  }
  const std::string record = meshaccount::of(data.path).string();
  if (!isPlainFile(record)) {
    // A folder without a mesh (a new project's) has nothing to keep or say.
    if (holdsAMesh(data))
      kept.push_back("No mesh of " + kvr::excerpt(data.path) +
                     " is removed: the project keeps no account of the meshes it put there (" + meshaccount::kName +
                     "): they were put there by hand, or by an earlier version");
    return std::nullopt;
  }
  std::optional<kvr::MadeFrom> account = ownRecordAt(record, kept);
  // A record that could not be read and one that is no mesh account end in the same note below.
  // For another user's record, ownRecordAt has already added its own note before that.
  if (account && meshaccount::isAccount(*account)) return account;
  kept.push_back("No mesh of " + kvr::excerpt(data.path) + " is removed: " + kvr::excerpt(record) +
                 " is no account of meshes this program can read");
  return std::nullopt;
}

}  // namespace

// Returns the meshes whose content is still what the account recorded. They are given as
// OtherMade, which holdsResultsToMiss does not count, and the account itself is not among them.
std::vector<Vouched> meshesPutIn(const ProjectFolder& data, std::vector<std::string>& kept) {
  std::vector<Vouched> out;
  if (!data.exists()) return out;
  const std::optional<kvr::MadeFrom> account = meshAccount(data, kept);
  if (!account) return out;
  for (const kvr::FileIdentity& mesh : account->outputs()) {
    const std::string name = nameOf(mesh.path), path = data.file(name);
    // An entry has to be a plain ".stl" file directly in the data folder, whatever else the
    // account may list.
    if (!data.holds(mesh.path) || fs::path(name).extension() != ".stl" || !isPlainFile(path)) continue;
    kvr::FileIdentity now = kvr::FileIdentity::of(path);
    if (kvr::sameFile(mesh, now)) out.push_back(Vouched{path, MadeKind::OtherMade, std::move(now)});
  }
  return out;
}

// Deletes in the order given. A file already gone appears in neither list of the report, one that
// has changed is left with a warning, and one that could not be deleted is put in `failed`.
// Progress is told after each entry whatever became of it, so it ends at the full count.
RemovalReport removeVouched(const std::vector<Vouched>& files, const RemovalProgress& progress) {
  RemovalReport report;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Vouched& file = files[i];
    struct stat status {};
    // lstat again, so that a link put at the name since the sweep is seen as a link and stays.
    if (::lstat(file.file.c_str(), &status) != 0) {
      // Gone already: nothing to do.
    } else if (!S_ISREG(status.st_mode) || kvr::FileIdentity::of(file.file) != file.found) {
      KVR_LOG(warning) << kvr::excerpt(file.file) << " stays: it has changed since it was found to be deleted";
    } else {
      boost::system::error_code error;
      // The error_code form does not throw, so one file that cannot be deleted does not stop the
      // rest.
      fs::remove(file.file, error);
      if (error) {
        KVR_LOG(error) << "Error while removing " << kvr::excerpt(file.file) << ": " << error.message();
        report.failed.push_back(kvr::excerpt(file.file) + ": " + error.message());
      } else {
        report.removed.push_back(file.file);
      }
    }
    if (progress) progress(i + 1, files.size());
  }
  return report;
}

// Shows at most three bare names, so that a note stays short: five paths give "a, b, c and 2
// others", three give "a, b, c", and none gives an empty text.
std::string someNames(const std::vector<std::string>& paths) {
  std::string text;
  const std::size_t shown = std::min<std::size_t>(paths.size(), 3);
  for (std::size_t i = 0; i < shown; ++i) text += (i == 0 ? "" : ", ") + nameOf(paths[i]);
  if (paths.size() > shown) text += " and " + std::to_string(paths.size() - shown) + " others";
  return text;
}

// Names each parent folder once, in the order first met. For three folders the second is joined
// with a comma and the last with "and", as in "A, B and C"; two give "A and B".
std::string theirFolders(const std::vector<std::string>& paths) {
  std::vector<std::string> folders;
  for (const std::string& file : paths) {
    const std::string folder = kvr::excerpt(fs::path(file).parent_path().string());
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  std::string text;
  for (std::size_t i = 0; i < folders.size(); ++i)
    text += (i == 0 ? "" : i + 1 == folders.size() ? " and " : ", ") + folders[i];
  return text;
}

}  // namespace runs
