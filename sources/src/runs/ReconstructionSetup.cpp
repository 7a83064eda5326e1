#include "runs/ReconstructionSetup.h"

#include "common/core/ApplicationConstants.h"
#include "common/core/Errors.h"
#include "common/core/FolderLock.h"
#include "runs/LeftWrites.h"
#include "common/core/Log.h"
#include "common/core/UserMessage.h"
#include "common/image/InputKinds.h"
#include "renderer/wave/FresnelGeometry.h"
#include "reconstruction/Reconstruction.h"
#include "reconstruction/ReconstructionMemory.h"
#include "renderer/spectrum/Spectrum.h"
#include "world/SetUpLooks.h"
#include "world/World.h"
#include "runs/ProjectionSeries.h"
#include "runs/SeriesText.h"
#include "runs/Removal.h"
#include "runs/RunFiles.h"
#include "runs/NewSeries.h"
#include "runs/RunPlan.h"
#include "world/ResultFiles.h"

#include <boost/filesystem/operations.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <new>
#include <optional>
#include <set>
#include <system_error>

namespace fs = boost::filesystem;

namespace runs {

namespace {

// Planck's constant times the speed of light (J m) and the elementary charge
// (C) as the wavelengths of the set-up are computed.
constexpr double kHc = 1.9864456832693028e-25;
constexpr double kElectronCharge = 1.60217657e-19;

using Reason = ReconstructionSetupError::Reason;

[[noreturn]] void refuse(Reason reason, const std::string& text, const std::string& path,
                         const std::string& detail = {}) {
  throw ReconstructionSetupError(reason, text, path, detail);
}

// "The projections folder ... is being written by Pelorix_cmd, process 41 on
// host lab, 153 images so far. ..."
[[noreturn]] void refuseWhileWritten(const SeriesState& state, const std::string& folder) {
  const std::string what = seriesStateText(state);
  throw ReconstructionSetupError(Reason::FolderInUse,
                                 "The projections folder " + kvr::excerpt(folder) + " is " + what +
                                     ". The reconstruction can start once that run has ended.",
                                 folder, what, state);
}

SeriesState writtenBy(const std::string& holder) {
  SeriesState state;
  state.kind = SeriesState::Kind::BeingWritten;
  state.holder = holder;
  return state;
}

// What differs, for "... which differs in ...".
std::string mismatchText(ReconstructionMismatch mismatch) {
  switch (mismatch) {
    case ReconstructionMismatch::Matrices:
      return "the projection or transformation matrices";
    case ReconstructionMismatch::Geometry:
      return "the geometry or the detector (distances, angles, detector size or pixel size)";
    case ReconstructionMismatch::Beam:
      return "the source, the filters or the detector, whose mean energy the phase retrieval reads";
    case ReconstructionMismatch::Unknown:
      return "what their record, of an earlier version, does not tell";
    case ReconstructionMismatch::Nothing:
      break;
  }
  return "nothing the reconstruction reads";
}

// Voxel (x, y, z) to scene (x, z, y): the volume's slices lie across the
// rotation axis, the scene's y.
glm::dmat4 exchangeYZ() {
  glm::dmat4 a(0.0);
  a[0][0] = 1.0;
  a[1][2] = 1.0;
  a[2][1] = 1.0;
  a[3][3] = 1.0;
  return a;
}

// A result another project left at `file`, in a folder the two share: its
// record, told from where it really is, names images none of which lie in
// this project's projections folder. Writing there would lose that file;
// the run stops first and says what will work. A file of this project made
// from an earlier series is written over, as a new run does.
void refuseOverAnotherProjects(const std::string& file, const std::string& projections) {
  boost::system::error_code error;
  if (!fs::exists(fs::symlink_status(file, error))) return;
  const std::optional<kvr::MadeFrom> made = kvr::readRecord(kvr::recordPathOf(file));
  if (!made || !madeFromAnotherProjects(*made, resolveFolder(projections))) return;
  const auto& inputs = made->inputList();
  KVR_THROW(std::runtime_error, "Reconstruction: " + kvr::excerpt(file) + " was made from " +
                                    kvr::excerpt(inputs.front().file.path) +
                                    ", not from this project's projections folder " + kvr::excerpt(projections) +
                                    ", and is kept. Move it away, or give this project folders of its own for its "
                                    "results, then start the reconstruction again.");
}

}  // namespace

ReconstructionImages listReconstructionImages(const std::string& folder, bool scatterEnabled) {
  ReconstructionImages images;
  images.offered = projectionSeries(folder, scatterEnabled);
  images.withScatter = images.offered.withScatter;
  images.series = images.offered.description();
  images.projections = images.offered.projections;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const fs::path& path = entry.path();
    const std::optional<SeriesImage> image = seriesImageName(path.filename().string());
    if (!image || !image->tif) continue;
    if (image->series == SeriesImage::Series::References) images.references.addPath(path);
    if (image->series == SeriesImage::Series::Darks) images.darks.addPath(path);
  }
  images.references.sort();
  images.darks.sort();
  return images;
}

kvr::MadeFrom reconstructionSources(const ReconstructionImages& images) {
  kvr::MadeFrom made;
  made.inputs(kvr::inputs::kRadiographs, images.projections.paths)
      .inputs(kvr::inputs::kReferenceImages, images.references.paths)
      .inputs(kvr::inputs::kDarkImages, images.darks.paths);
  return made;
}

ReconstructionSetup::ReconstructionSetup(const World& world) : world_(std::make_unique<World>(world)) {}

ReconstructionSetup::~ReconstructionSetup() = default;

std::string ReconstructionSetup::outputFolder() const {
  return underFolder(world_->projectDirectory, world_->reconstructionDirectory);
}

std::string ReconstructionSetup::projectionsFolder() const {
  return underFolder(world_->projectDirectory, world_->projectionsDirectory);
}

std::string ReconstructionSetup::outputPrefix(int sliceId) const {
  return outputFolder() + (sliceId < 0 ? std::string("/rec") : "/slice_" + std::to_string(sliceId));
}

std::vector<glm::mat4> ReconstructionSetup::matrices(int sliceId) const {
  const World& w = *world_;
  const auto lists = w.getMatrices();
  const World::MatrixList& projections = std::get<0>(lists);
  const World::MatrixList& scenes = std::get<1>(lists);
  const glm::dmat4 axisShift = glm::translate(glm::dmat4(1.0), glm::dvec3(w.rotationAxis, 0.0, 0.0));
  const glm::dmat4 voxelSize = glm::scale(glm::dmat4(1.0), glm::dvec3(w.voxelSize_x, w.voxelSize_y, w.voxelSize_z));
  const glm::dvec3 centre((1.0 - w.volumeSize_x) / 2.0 + w.volumePos_x, (1.0 - w.volumeSize_y) / 2.0 + w.volumePos_y,
                          (1.0 - w.volumeSize_z) / 2.0 + w.volumePos_z + (sliceId < 0 ? 0.0 : double(sliceId)));
  const glm::dmat4 volume = exchangeYZ() * voxelSize * glm::translate(glm::dmat4(1.0), centre);
  std::vector<glm::mat4> out;
  out.reserve(projections.size());
  for (size_t i = 0; i < projections.size() && i < scenes.size(); ++i)
    out.emplace_back(axisShift * projections[i] * scenes[i] * volume);
  return out;
}

double ReconstructionSetup::propagationDistance() const {
  return detectorPlanePropagationDistance(world_->d0, world_->d1);
}

double ReconstructionSetup::waveLength() const {
  Spectrum spectrum;
  spectrum.init(*world_);
  return kHc / (double(spectrum.getMeanDetectedEnergy()) * kElectronCharge);
}

void ReconstructionSetup::checkFolders() const {
  const std::string output = outputFolder();
  const std::string failed = "Failed to create reconstruction directory";
  try {
    createFolder(output, failed);
  } catch (const std::runtime_error& e) {
    // Said once, by createFolder: "<failed> <folder>: <why>"; the detail is the why.
    const std::string said = e.what(), head = failed + " " + kvr::excerpt(output) + ": ";
    refuse(Reason::OutputFolder, said, output, said.rfind(head, 0) == 0 ? said.substr(head.size()) : said);
  }
  const std::string input = projectionsFolder();
  boost::system::error_code error;
  if (!fs::is_directory(input, error))
    refuse(Reason::NoProjectionsFolder, "Projections not found, please process projections before use", input);
}

ReconstructionImages ReconstructionSetup::prepare() const {
  checkFolders();
  const std::string input = projectionsFolder();
  ReconstructionImages images = listReconstructionImages(input, world_->scatterSimulationEnabled);
  const SeriesFolder read = readSeriesFolder(input);
  refreshCopiedSeries(read);
  // Only a whole series is told by the set-up's digests.
  const bool whole = read.state.kind == SeriesState::Kind::Whole;
  return judge(read, std::move(images), whole ? setup::digestsOf(*world_) : setup::SetUpDigests());
}

ReconstructionImages ReconstructionSetup::prepare(const SeriesFolder& read, ReconstructionImages listed,
                                                  const setup::SetUpDigests& digests) const {
  checkFolders();
  return judge(read, std::move(listed), digests);
}

std::optional<NoSeries> noSeriesOf(const SeriesFolder& read, const World& world, const std::string& folder) {
  NoSeries why;
  why.folder = folder;
  // Said of a folder of no whole series alone, whose state no digest of the
  // set-up changes.
  why.state = read.state;
  // A whole series beside images its record does not list: the console
  // program keeps such images (no record vouches for them), and only the
  // user can tell whether they may go.
  why.besideWholeSeries = onlyUnvouchedImages(read);
  if (!why.besideWholeSeries && why.state.kind != SeriesState::Kind::NotOneRun) return std::nullopt;
  std::vector<std::string> unlisted;
  if (why.besideWholeSeries) {
    unlisted = read.unvouched;
  } else {
    // A new run writes over those of its own names: the others stay.
    const SeriesNames names = seriesNames(world, folder);
    std::set<std::string> rewritten;
    for (const auto* list : {&names.projections, &names.references, &names.darks})
      for (const std::string& image : *list) rewritten.insert(kvr::normalPath(image));
    for (const std::string& image : read.unvouched)
      if (!rewritten.count(image)) unlisted.push_back(image);
  }
  why.unlisted = int(unlisted.size());
  why.unlistedNames = someNames(unlisted);
  return why;
}

ReconstructionImages ReconstructionSetup::judge(const SeriesFolder& read, ReconstructionImages images,
                                                const setup::SetUpDigests& digests) const {
  const std::string input = projectionsFolder();
  // Images of two runs under the names of one series, or of a run still
  // going, would reconstruct as one volume that no acquisition gives.
  images.state = judgeSeries(read, *world_, digests);
  using Kind = SeriesState::Kind;
  if (images.state.kind == Kind::BeingWritten) refuseWhileWritten(images.state, input);
  if (std::optional<NoSeries> why = noSeriesOf(read, *world_, input)) {
    const std::string text = noSeriesText(*why);
    throw ReconstructionSetupError(text, std::move(*why));
  }
  if (images.state.kind == Kind::Empty)
    refuse(Reason::EmptyFolder,
           "No run has written into the projections folder " + kvr::excerpt(input) + ": run the simulation first.", input);
  if (const ReconstructionMismatch mismatch = reconstructionMismatch(read, *world_, digests);
      mismatch != ReconstructionMismatch::Nothing)
    throw ReconstructionSetupError("The projections in " + kvr::excerpt(input) +
                                       " were computed from another set-up than the one given, which differs in " +
                                       mismatchText(mismatch) +
                                       ". Undo the changes to reconstruct them, or run the acquisition again.",
                                   input, mismatch);
  if (images.references.size() == 0)
    refuse(Reason::NoReferences,
           "No reference images found. Please check in general settings that you simulated more than zero "
           "reference images.",
           input);
  if (images.darks.size() == 0)
    refuse(Reason::NoDarks,
           "No dark images found. Please check in general settings that you simulated more than zero dark images.",
           input);
  if (images.projections.size() == 0)
    refuse(Reason::NoProjections, "No projection images found, please process projections before use", input);
  const std::size_t projections =
      world_->projectionMatrices.empty() ? std::size_t(std::max(world_->n, 0)) : world_->projectionMatrices.size();
  if (images.projections.size() != projections)
    refuse(Reason::CountMismatch,
           std::to_string(images.projections.size()) + " radiographs were found in " + kvr::excerpt(input) + ", but the set-up has " +
               std::to_string(projections) + " projections. Run the acquisition again, or set the number of "
               "projections the series was computed with.",
           input, std::to_string(images.projections.size()));
  if (images.state.otherSetUp)
    KVR_LOG(warning) << "The series in " << kvr::excerpt(input) << " was " << images.state.setUpChange
                     << "; the reconstruction reads nothing that differs";
  // Images from before series records, or copied in by hand, are still
  // reconstructed: the result's record, hence its label, and the log say
  // that nothing tells which run or set-up they come from.
  if (images.state.kind == Kind::Unrecorded) {
    images.series += ", " + std::string(kUnrecordedSeries);
    KVR_LOG(warning) << "The images in " << kvr::excerpt(input) << " carry " << kUnrecordedSeries
                     << " (series.key): they are taken by their names, whatever set-up they were computed from";
  }
  return images;
}

ReconstructionSetup::Built ReconstructionSetup::assemble(int sliceId, RunControl& control) const {
  const World& w = *world_;
  if (w.projectDirectory.empty())
    KVR_THROW(std::invalid_argument, "Reconstruction set-up: the project has no folder for the temporary files");
  ReconstructionImages images = prepare();
  KVR_LOG(info) << "Reconstruction input: " << images.series;
  Built built;
  // The settings too, so that a change of the set-up can tell whether the
  // volume is the one its pages would make.
  built.sources = reconstructionSources(images)
                      .setting("series", images.series)
                      .setting(kReconstructionSetting, setup::reconstructionDigest(w))
                      .setting(kReconstructionSettingsByName, setup::reconstructionSettings(w));

  auto engine = std::make_shared<Reconstruction>();
  built.engine = engine;
  // First: the inputs name the processed-projections file after it.
  engine->tmpDirectory = w.temporaryDirectory();
  engine->setInputs(std::move(images.projections), matrices(sliceId), std::move(images.references),
                    std::move(images.darks));
  engine->Nthreads = w.getNcpu();
  engine->useGPU = !w.GPUids.empty();
  if (engine->useGPU) engine->gpuId = w.GPUids.front();
  engine->setOutputPrefix(outputPrefix(sliceId));
  engine->volumeSizeX = w.volumeSize_x;
  engine->volumeSizeY = w.volumeSize_y;
  engine->volumeSizeZ = sliceId < 0 ? w.volumeSize_z : 1;
  engine->minTransmission = w.minTransmission;
  engine->doRampFilter = w.doRampFilter;
  engine->apodizationStart = w.apodizationStart;
  engine->deltaOverBeta = w.doPaganin ? w.deltaOverBeta : 0.0f;
  // The volume's scale to attenuation in 1/m.
  engine->pixelSizeAtRotationAxis = float(w.getPixelSizeAtRotationAxis());
  engine->angleRange = float(w.angleRange);
  engine->sampleCameraDist = float(propagationDistance());
  engine->waveLength = float(waveLength());
  engine->useRunControl(control);
  engine->setProgressCallback([&control](float value, float remaining, std::string step) {
    RunProgress p;
    p.step = std::move(step);
    p.fraction = value;
    p.remainingSeconds = remaining;
    control.report(p);
  });
  return built;
}

namespace {

// The unfinished writes of an acquisition killed outright that the series'
// record names by their mark, in each folder this run writes into. Those of
// a run killed while it held the lock went first (removeWritesLeftBy).
void removeUnfinishedWrites(const World& world, const std::string& projections) {
  std::optional<ProjectFolders> found;
  try {
    found = ProjectFolders::of(world, projections);
  } catch (const std::exception& e) {
    KVR_LOG(warning) << "No unfinished write is looked for: " << e.what();
    return;
  }
  const ProjectFolders& folders = *found;
  std::vector<std::string> kept;
  std::vector<Vouched> unfinished;
  for (const ResultKind kind : {ResultKind::Projections, ResultKind::Temporary, ResultKind::Reconstructions}) {
    std::vector<Vouched> here = RecordSweep(folders.of(kind), kind, folders.projections, kept).unfinishedWrites();
    unfinished.insert(unfinished.end(), here.begin(), here.end());
  }
  for (const std::string& line : kept) KVR_LOG(info) << line;
  if (unfinished.empty()) return;
  std::vector<std::string> names;
  for (const Vouched& file : unfinished) names.push_back(file.file);
  KVR_LOG(info) << "Deleting " << names.size() << " unfinished write(s) (" << someNames(names)
                << ") that an acquisition killed outright left: the series' record names the mark their names carry";
  removeVouched(unfinished);
}

// Whether a record of this project stands at `record`, the user's own: it
// names images of the projections folder among its inputs, whatever has
// become of them since (the run makes its files again from the images now).
std::optional<kvr::MadeFrom> thisProjectsRecord(const std::string& record, const ProjectFolder& projections,
                                                std::vector<std::string>& kept) {
  std::optional<kvr::MadeFrom> made = ownRecordAt(record, kept);
  if (!made || !isThisProjectsRecord(*made, projections, OwnRecord::SomeInputNamedHere)) return std::nullopt;
  return made;
}

// Whether the record beside `file` vouches for it as an earlier run's: the
// record lists that very file among what it made (the same identity, or a
// copy of it), whichever name of its folder it gives it.
bool vouchedByItsRecord(const std::string& file, const ProjectFolder& projections, std::vector<std::string>& kept) {
  const std::optional<kvr::MadeFrom> made =
      thisProjectsRecord(kvr::recordPathOf(file).string(), projections, kept);
  if (!made) return false;
  const std::string name = fs::path(file).filename().string();
  for (const kvr::FileIdentity& output : made->outputs()) {
    if (fs::path(output.path).filename() != name) continue;
    boost::system::error_code error;
    if (!fs::equivalent(output.path, file, error) || error) continue;
    if (kvr::sameFile(output, kvr::FileIdentity::of(output.path))) return true;
  }
  return false;
}

// What the look before the run found at the names of its plan.
struct FoundAtNames {
  // Each name holding something, and what it held: the run's commits are
  // held to it.
  struct Taken {
    std::string file;
    unsigned long long device = 0, inode = 0;
  };
  std::vector<Taken> taken;
  // The names holding a regular file that no record of this project
  // vouches for: the user's.
  std::vector<std::string> users;
};

// A made file is the program's when the record beside it vouches for it; a
// record, when it is this project's. A link at a name is replaced, never
// written through, and is no file of the user's there.
FoundAtNames lookAtNames(const RunPlan& plan) {
  FoundAtNames found;
  const ProjectFolder& projections = plan.folders().projections;
  std::vector<std::string> kept;
  for (const std::string& file : plan.namesTaken()) {
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0) continue;
    found.taken.push_back({file, static_cast<unsigned long long>(status.st_dev),
                           static_cast<unsigned long long>(status.st_ino)});
    if (!S_ISREG(status.st_mode)) continue;
    const bool record = plan.kindOf(file) == PlannedKind::ReconstructionRecord;
    const bool programs =
        record ? thisProjectsRecord(file, projections, kept).has_value() : vouchedByItsRecord(file, projections, kept);
    if (!programs) found.users.push_back(file);
  }
  for (const std::string& line : kept) KVR_LOG(info) << line;
  return found;
}

// The user's files at the run's names stay unless the question names them
// and its answer is yes; a run that asks nobody does not start. True when
// the run goes on.
bool mayWriteOver(const std::vector<std::string>& users, const ReconstructionSetup::ReplaceQuestion& ask) {
  if (users.empty()) return true;
  const std::string where = "in " + theirFolders(users);
  if (!ask)
    throw RunRefused(refusalOverUnvouched("The reconstruction", users, where, "None of them was written over or deleted.",
                                          "then start the reconstruction again."));
  if (!ask(users)) {
    KVR_LOG(info) << "The reconstruction does not start: the " << users.size() << " file(s) " << where
                  << " that no record vouches for (" << someNames(users) << ") are kept";
    return false;
  }
  KVR_LOG(warning) << "The reconstruction writes over " << users.size() << " file(s) " << where
                   << " that no record vouches for (" << someNames(users) << "), as the question before the run said";
  return true;
}

}  // namespace

std::string ReconstructionSetup::run(int sliceId, RunControl& control, const ReplaceQuestion& ask) const {
  // Held until the volume is written: no run replaces the series meanwhile.
  std::unique_ptr<kvr::FolderLock> lock;
  const std::string folder = projectionsFolder();
  boost::system::error_code error;
  if (fs::is_directory(folder, error)) {
    try {
      lock = std::make_unique<kvr::FolderLock>(folder, APPLICATION_NAME + " reconstruction",
                                               writesOf(*world_, folder, kReconstructionRun));
    } catch (const kvr::FolderInUse& e) {
      refuseWhileWritten(writtenBy(e.holder().text()), folder);
    } catch (const std::runtime_error& e) {
      // A folder that takes no lock file takes no mean image either: the
      // preprocessing says so when it gets there.
      KVR_LOG(warning) << "The projections folder cannot be locked during the reconstruction: " << e.what();
    }
  }
  // What a run killed outright left half-written: a reconstruction's mean
  // images, its preprocessed stack, its volume; an acquisition's images. The
  // lock keeps every other run of the project out meanwhile.
  if (lock) {
    removeWritesLeftBy(lock->left(), *world_, folder);
    removeUnfinishedWrites(*world_, folder);
  }
  Built built = assemble(sliceId, control);
  const std::shared_ptr<Reconstruction>& engine = built.engine;
  kvr::MadeFrom& sources = built.sources;
  const std::string result = engine->volumePath();
  for (const std::string& file : {engine->processedProjectionsPath, result}) refuseOverAnotherProjects(file, folder);
  // Every name the run writes is looked at before its first write, and
  // held from then to what it held: a file put at one of them after the
  // look is refused and kept, and the run fails naming it.
  RunPlan plan = RunPlan::ofReconstruction(folder, outputFolder(), engine->filesWritten());
  const FoundAtNames found = lookAtNames(plan);
  if (!mayWriteOver(found.users, ask)) return std::string();
  for (const FoundAtNames::Taken& name : found.taken) plan.expectHolding(name.file, name.device, name.inode);
  const ScopedRunPlan planned(plan);
  try {
    engine->preprocessing();
    engine->backprojection();
  } catch (const std::bad_alloc&) {
    // Each step asked for the memory it takes; one that failed all the same
    // is told in words, not as "std::bad_alloc".
    KVR_THROW(std::runtime_error, recon::outOfMemoryText(*engine));
  } catch (const std::system_error& e) {
    // A loading or saving thread whose stack did not fit under the limit:
    // "Resource temporarily unavailable" alone names no limit.
    if (e.code() != std::errc::resource_unavailable_try_again) throw;
    KVR_THROW(std::runtime_error, recon::outOfMemoryText(*engine));
  }
  // Until the new volume takes the name whole, the volume there and its
  // record stay together as they were: a run stopped or failed before then
  // leaves them so. Once it has, the record is the new volume's.
  if (!engine->volumeWritten) return std::string();
  kvr::replaceRecord(kvr::recordPathOf(result), sources.output(result));
  return result;
}

}  // namespace runs
