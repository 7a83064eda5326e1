#include "runs/ScatterRun.h"

#include "runs/NewSeries.h"
#include "runs/PreviewRecord.h"
#include "runs/Removal.h"

#include "world/elements/CompositeMaterial.h"
#include "common/core/Errors.h"
#include "common/core/FinitePixels.h"
#include "common/core/RegularFile.h"
#include "common/core/UserMessage.h"
#include "common/image/AtomicFile.h"
#include "common/image/ImageFileUtils.h"
#include "common/core/Log.h"
#include "world/records/MTF.h"
#include "MCS/geometry/Meshed.h"
#include "MCS/global/GpuServices.h"
#include "MCS/PanelScene.h"
#include "renderer/RenderNames.h"
#include "runs/ScatterBlur.h"
#include "world/PreviewFolder.h"

#include <boost/filesystem/path.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>
#include <memory>
#include <optional>
#include <limits>

namespace runs {

namespace fs = boost::filesystem;

namespace {

// The names of files of the engine and their record as they stand: a file
// that record (the user's own) lists, or the record itself, is the
// program's; anything else is the user's, and RunRefused names it.
NamesLooked lookAtEngineNames(const std::vector<std::string>& files, const std::string& record) {
  std::vector<std::string> names = files;
  names.push_back(record);
  NamesLooked looked = lookAtNames(names, record);
  const std::vector<std::string>& users = looked.users;
  if (users.empty()) return looked;
  // A pipe, a socket or a folder is no file to write over: named with what it is.
  for (const std::string& user : users)
    if (const std::string what = kvr::specialFileAt(user, false); !what.empty())
      throw RunRefused("The Monte Carlo simulation does not start: " + kvr::excerpt(user) + " " + what +
                       ", and it was left as it is. Nothing was written or deleted.");
  const std::string folder = fs::path(record).parent_path().string();
  throw RunRefused(refusalOverUnvouched("The Monte Carlo simulation", users, "in " + kvr::excerpt(folder),
                                        "Nothing was written or deleted.", "then run it again."));
}

struct EngineNames {
  std::vector<std::string> files;
  std::string record;
};

// The engine's running sums, where the previews go (for a read-only project,
// its cache folder), and its phase-space file in the project folder when the
// World saves one.
EngineNames runningSumsOf(const World& world) {
  const std::string sums = previewFolder(world.projectDirectory).value_or(world.projectDirectory);
  return {{sums + "/MCS_direct.tif", sums + "/MCS_scatter.tif", sums + "/MCS_total.tif"},
          kvr::recordPathOf(sums + "/MCS_total.tif").string()};
}

std::string phaseSpaceOf(const World& world) { return world.projectDirectory + "/phasespace.csv"; }

}  // namespace

void refuseUsersFilesAtTheEnginesNames(const World& world) {
  const EngineNames sums = runningSumsOf(world);
  lookAtEngineNames(sums.files, sums.record);
  if (world.savePhaseSpace) lookAtEngineNames({phaseSpaceOf(world)}, kvr::recordPathOf(phaseSpaceOf(world)).string());
}

// Files of fixed names the engine writes again and again while it runs: its
// running sums ("MCS_direct.tif", "MCS_scatter.tif", "MCS_total.tif"),
// rewritten after every batch beside the previews, and its phase-space file
// ("phasespace.csv"), appended to after every batch in the project folder.
// A record lists each set as last written ("MCS_total.tif.key",
// "phasespace.csv.key"), written again after every batch. Before the run
// every name is looked at: a file that record (the user's own) lists, or the
// record itself, is the program's and is replaced; anything else is the
// user's, and the run does not start over it (RunRefused). From then on each
// commit onto those names takes it only while it holds what was found there,
// or what the run itself wrote last (the names' RunPlan), and the record lists
// a file, or the engine appends to it, only while it is still the run's own.
class EngineFiles {
public:
  EngineFiles(const std::vector<std::string>& files, const std::string& record)
      : record_(kvr::normalPath(record)), plan_(RunPlan::ofNames(files, record, kRun)), scoped_(plan_) {
    for (const std::string& file : files) files_.push_back(kvr::normalPath(file));
    look();
  }

  // After each write of the files: the record lists them as they are now,
  // while each is still the file the run put there; with their digests only
  // when `digests` (a copy without its times is then still known), which a
  // file appended to at every batch takes once, at the run's end.
  void written(bool digests = true) const {
    kvr::MadeFrom made;
    for (const std::string& file : files_) {
      struct stat status {};
      if (::lstat(file.c_str(), &status) == 0 && !ours(file, status))
        refuse(file, "Monte Carlo run: cannot record " + kvr::excerpt(file));
      kvr::FileIdentity identity = kvr::FileIdentity::of(file);
      identity.digestLeft = !digests;
      made.output(std::move(identity));
    }
    kvr::replaceRecord(record_, made);
  }

  // Before a writer goes on writing in place into the file at `file` (one of
  // the names) through the descriptor `fd`: it is the file the run put there,
  // else kvr::NameChangedError naming it, `writer` heading the message.
  void refuseAnother(const std::string& file, int fd, const std::string& writer) const {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !ours(file, status)) refuse(file, writer + ": cannot write " + kvr::excerpt(file));
  }

private:
  static constexpr char kRun[] = "the Monte Carlo simulation";

  bool ours(const std::string& file, const struct stat& status) const {
    const std::optional<kvr::NameAtCommit> put = plan_.atCommit(file);
    return put && put->kind == kvr::NameAtCommit::Kind::file &&
           put->device == static_cast<unsigned long long>(status.st_dev) &&
           put->inode == static_cast<unsigned long long>(status.st_ino);
  }

  [[noreturn]] static void refuse(const std::string& file, const std::string& heading) {
    throw kvr::NameChangedError(file, heading + ": another program put a file at its name during " +
                                          std::string(kRun) + ", and it was left as it is");
  }

  void look() {
    for (const auto& [name, expected] : lookAtEngineNames(files_, record_).found)
      if (expected.kind == kvr::NameAtCommit::Kind::file) plan_.expectHolding(name, expected.device, expected.inode);
  }

  std::vector<std::string> files_;
  const std::string record_;
  RunPlan plan_;
  ScopedRunPlan scoped_;
};

namespace {

mcs::PanelGeometry panelGeometry(const World& w) {
  mcs::PanelGeometry g;
  g.sourceDistance = float(w.d0);
  g.detectorDistance = float(w.d1);
  g.width = w.width;
  g.height = w.height;
  g.pixelSizeX = float(w.getPixelSizeX());
  g.pixelSizeY = float(w.getPixelSizeY());
  return g;
}

// The detector's sensitivity, one response bin per energy sample and centred
// on it. Bins that began at the first sample and ended at the last would drop
// every photon of the last sample, where a line source puts all of its own,
// and give the others the sensitivity of a sample up to one step away.
mcs::PanelResponse panelResponse(const Spectrum& spectrum) {
  mcs::PanelResponse r;
  r.values = spectrum.getDetetorSensitivity();
  for (float& v : r.values) v *= 1000.0f;
  const float first = spectrum.getMinEnergy(), last = spectrum.getMaxEnergy();
  const float step = r.values.size() > 1 ? (last - first) / float(r.values.size() - 1) : 1.0f;
  r.minEnergy = first - step / 2.0f;
  r.maxEnergy = last + step / 2.0f;
  return r;
}

// The engine keeps its scatter order in 8 bits, below 1 meaning no limit;
// larger orders than it holds are as good as no limit.
int8_t engineScatterOrder(std::int32_t maxScatter) {
  return int8_t(std::clamp<std::int32_t>(maxScatter, -1, std::numeric_limits<int8_t>::max()));
}

std::vector<glm::vec3> meshVertices(const ObjectSample& sample) {
  std::vector<glm::vec3> vertices;
  for (const auto& [path, mesh] : sample.meshes) {
    if (!mesh) continue;
    for (const MeshTriangle& t : mesh->triangles)
      for (uint32_t index : t) vertices.emplace_back(mesh->points.at(index));
  }
  return vertices;
}

// The engine appends the detected photons of every batch: the file starts
// empty, or it would mix every run ever made in the project. Like every
// result file it is made whole beside its name and renamed onto it: a link
// there is replaced, never emptied through, and a pipe or a device is refused.
void startPhaseSpaceFile(const std::string& path) {
  kvr::writeBytesAtomically(path, "Monte Carlo run: the phase-space file", "", 0, kvr::LinkAtTarget::replace);
}

}  // namespace

ScatterRun::ScatterRun(const World& world, ScatterRequest request, RunControl& control)
    : world_(world), request_(request), control_(control) {
  engine_.nbThreads = world_.getNcpu();
}

ScatterRun::~ScatterRun() = default;

void ScatterRun::setDrawFunctions(mcs::DrawPointFunction point, mcs::DrawSegmentFunction segment) {
  drawPoint_ = std::move(point);
  drawSegment_ = std::move(segment);
}

std::string ScatterRun::outputPrefix() const {
  return request_ == ScatterRequest::tomography ? world_.projectionsDirectory + "/MCS_"
                                                : previewPrefix(world_.projectDirectory) + "MCS_";
}

// The engine draws tracks on its CPU path only.
bool ScatterRun::useGpu() const { return request_ != ScatterRequest::photonTracks && !world_.GPUids.empty(); }

void ScatterRun::run() {
  // The releases at the end leave the engine without its parameters.
  if (ran_) KVR_THROW(std::logic_error, "ScatterRun.run: a scatter run object serves one run only");
  // Its images join a full run's series: only that run's plan says which
  // names are free or the earlier run's.
  if (request_ == ScatterRequest::tomography && !runPlan_)
    KVR_THROW(std::logic_error, "ScatterRun.run: a Monte Carlo tomography runs only on the plan of its full run's "
                                "files (setPlan), and none was given");
  ran_ = true;
  // A preview is a run of its own names: a file of the user's at one of
  // them refuses it before anything is written.
  if (request_ == ScatterRequest::preview) {
    runPlan_ = std::make_shared<RunPlan>(RunPlan::ofPreview(world_, previewPrefix(world_.projectDirectory), true));
    holdPreviewNames(*runPlan_);
    for (const MadePreview& preview : monteCarloPreviewSources(world_))
      previewRecords_[kvr::normalPath(preview.image)] =
          std::make_unique<RecordAhead>(kvr::recordPathOf(preview.image).string(), preview.sources);
  }
  const PreviewTakenBackOnFailure takenBack{request_ == ScatterRequest::preview ? this : nullptr};
  const std::optional<ScopedRunPlan> planned =
      runPlan_ ? std::optional<ScopedRunPlan>(std::in_place, *runPlan_) : std::nullopt;
  StepProgress progress(control_);
  progress.phase("Initializing MCS");
  const bool gpu = useGpu();
  if (request_ == ScatterRequest::photonTracks) {
    if (drawPoint_) engine_.setDrawPointFunction(drawPoint_);
    if (drawSegment_) engine_.setDrawSegmentFunction(drawSegment_);
  }
  // Its cost grows with the filters: a Stop meanwhile is seen.
  if (!spectrum_.init(world_, control_)) return;
  const BatchPlan plan =
      batchPlan(request_ == ScatterRequest::photonTracks ? world_.NdrawnPhotons : world_.Nparticles);
  if (request_ != ScatterRequest::tomography) {
    world_.startingAngle = double(world_.previewAngle);
    world_.n = 1;
  }
  const World::MatrixList scenes = std::get<1>(world_.getMatrices());
  // Scaled for the photons really launched: whole batches.
  const float scaling = float(world_.getMonteCarloScaling(plan.launched()));
  KVR_LOG(debug) << "MCS scaling used: " << scaling;
  const std::vector<int> angles = sampledAngles(world_.n, world_.angularSubsampling);
  const std::string engineStep = gpu ? "Monte Carlo Simulation (GPU)" : "Monte Carlo Simulation (CPU)";
  progress.start(std::int64_t(angles.size()) * plan.batches, engineStep);

  if (gpu) mcs::set_gpu_device(world_.GPUids.front(), 3.0f);
  // Declared before anything is built: releases whatever was built, whichever
  // way the run ends.
  mcs::EngineReleases<mcs::SimulationBuilder> releases(engine_);
  buildScene(gpu, plan, progress);
  progress.start(std::int64_t(angles.size()) * plan.batches, engineStep);
  // The earlier run's record goes before its images change; this run's
  // stands before its first image, so that a kill at any moment leaves no
  // image that no record vouches for.
  if (request_ == ScatterRequest::tomography) {
    removeRecordBeforeWrites(runPlan_.get(), scatterRecordPath(world_.projectionsDirectory), "Monte Carlo run");
    recorder_ = std::make_unique<ScatterRecorder>(world_.projectionsDirectory, world_);
    recorder_->begin();
  }
  for (int p : angles) {
    if (control_.isCancelled()) break;
    runAngle(p, scenes.at(size_t(p)), plan, scaling, progress);
  }
  imageSaver_.wait();
  engine_.waitForSavedImages();  // the detector's own files, written in the background
  if (phaseSpace_) phaseSpace_->written();
  // Images of this set-up, also after a cancel once a batch has written them.
  if (request_ == ScatterRequest::preview && imagesWritten_) recordMonteCarloPreview(world_);
  // A stopped tomography's record says its series is not whole: the merge
  // refuses it, the next run replaces its images unasked.
  if (request_ == ScatterRequest::tomography && !control_.isCancelled()) recorder_->whole();
}

// An image of a tomography is listed by its record before it takes its
// name, and alone there once it has: whatever a kill leaves at the name is
// vouched for. A preview's image is so from its second write on: until its
// first has taken the name, the earlier preview's record stands for the
// earlier image there, and a record of this preview that cannot be written
// leaves that pair as it was.
void ScatterRun::saveImage(const std::string& path, const MemoryImage& image) {
  const auto taken = [this, &path](const kvr::FileIdentity& now) {
    // Written again after the next batch: over this very file.
    if (runPlan_) runPlan_->committed(path);
    const std::lock_guard<std::mutex> lock(writtenMutex_);
    written_[path] = now;
  };
  RecordAhead* record = recorder_.get();
  if (const auto it = previewRecords_.find(kvr::normalPath(path)); it != previewRecords_.end())
    record = it->second.get();
  if (record) {
    writeImageRecordedAhead(path, image, *record, record == recorder_.get() || record->lists(path), taken);
  } else {
    writeToTiffFile(path, image);
    taken(kvr::FileIdentity::of(path));
  }
}

int32_t ScatterRun::addSampleObject(const ObjectSample& sample, int32_t parent, bool gpu) {
  if (!sample.hasMaterial())
    KVR_THROW(std::invalid_argument, "Monte Carlo run: a sample object has no material");
  auto mesh = std::make_shared<mcs::Meshed>(gpu);
  mesh->set_triangles(meshVertices(sample));
  const uint32_t material = engine_.addMaterial(sample.getMaterial(), float(sample.getDensity()));
  const int32_t index = engine_.addObject(mesh, parent, int32_t(material), glm::vec3(1.0f, 1.0f, 0.0f), 0.5f);
  objects_.push_back({index, &sample});
  return index;
}

void ScatterRun::buildScene(bool gpu, const BatchPlan& plan, StepProgress& progress) {
  const mcs::PanelGeometry g = panelGeometry(world_);
  const int32_t worldBox = mcs::addWorldBox(engine_, g, gpu);
  progress.start(std::int64_t(world_.sampleComponents.size()), "Adding objects to the simulation");
  for (const SampleComponent& component : world_.sampleComponents) {
    const int32_t parent = addSampleObject(component.objectSample, worldBox, gpu);
    for (const SampleSubComponent& sub : component.sampleSubComponents) addSampleObject(sub.objectSample, parent, gpu);
    progress.unitDone();
  }
  progress.phase("Creating particle manager");
  engine_.setParticleBuilder(std::make_shared<mcs::ParticleBuilder>(uint32_t(plan.batchSize), int32_t(world_.seed), gpu));
  progress.phase("Creating the source");
  engine_.source = mcs::makePanelSource(g, spectrum_.energies, spectrum_.getFilteredSourceSpectrum());
  progress.phase("Creating the detector");
  // The running sums go where the previews go: for a read-only project, its cache folder.
  if (request_ != ScatterRequest::photonTracks) {
    const EngineNames sums = runningSumsOf(world_);
    sums_ = std::make_shared<EngineFiles>(sums.files, sums.record);
    panel_ = mcs::addFlatPanel(engine_, g, worldBox, panelResponse(spectrum_),
                               fs::path(sums.record).parent_path().string(), gpu);
    panel_->saved = [held = sums_] { held->written(); };
  }

  engine_.setUseGPU(gpu);
  engine_.setGPUThreadsPerBlock(512);
  mcs::setPhotonPhysics(engine_, world_.resourcesDirectory);
  engine_.parameters.maxScatterOrder = engineScatterOrder(world_.maxScatter);
  engine_.phaseSpacePath = phaseSpaceOf(world_);
  engine_.phaseSpaceEnabled = world_.savePhaseSpace;
  if (engine_.phaseSpaceEnabled) {
    const std::string path = engine_.phaseSpacePath;
    phaseSpace_ = std::make_shared<EngineFiles>(std::vector<std::string>{path}, kvr::recordPathOf(path).string());
    startPhaseSpaceFile(path);
    phaseSpace_->written();
    // The engine appends to the file it opens at that name: only while it is still the run's own.
    engine_.phaseSpaceOpened = [held = phaseSpace_, path](int fd) {
      held->refuseAnother(path, fd, "Monte Carlo run: the phase-space file");
    };
  }

  const double blur = world_.getScatterBlur();
  KVR_LOG(debug) << "MCS scatter blur used (FWHM in meters): " << blur;
  MTF gaussian;
  gaussian.setModel(MTF::Gaussian, {double(float(blur / world_.getPixelSizeX()))});
  const std::vector<float> filter = gaussian.getFilter(size_t(world_.width), size_t(world_.height), 1.0, 1.0);
  if (!filter.empty()) blur_ = std::make_unique<ScatterBlur>(filter, world_.width, world_.height, gpu);

  progress.phase("Initializing simulation");
  engine_.buildTables();
  engine_.uploadParameters();
}

// The sample objects at the angle's pose: centre R t + T and local-to-world
// R (rotations and scale of the object), with R, T the scene matrix's parts.
void ScatterRun::placeObjects(const glm::dmat4& scene) {
  const glm::dmat3 rotation(scene);
  const glm::dvec3 shift(scene[3]);
  for (const SceneObject& o : objects_) {
    mcs::BaseObject& object = *engine_.objects.at(size_t(o.index));
    object.centre = glm::vec3(rotation * o.sample->translation + shift);
    object.setTransform(glm::mat3(rotation * glm::dmat3(o.sample->getTransform())));
  }
}

void ScatterRun::runAngle(int projection, const glm::dmat4& scene, const BatchPlan& plan, float scaling,
                          StepProgress& progress) {
  placeObjects(scene);
  engine_.uploadObjects();
  if (panel_) panel_->reset();
  // The last images of the previous angle must not give way to this one's.
  imageSaver_.wait();
  for (std::int64_t i = 0; i < plan.batches; ++i) {
    if (control_.isCancelled()) return;
    KVR_LOG(debug) << "MCS projection id:" << projection << " - Iteration " << i << "/" << plan.batches;
    engine_.run();
    if (phaseSpace_) phaseSpace_->written(false);
    // The i + 1 batches so far, as an estimate for the whole run.
    if (panel_) writeImages(projection, float(plan.batches) * scaling / float(i + 1));
    progress.unitDone(i);
  }
}

void ScatterRun::writeImages(int projection, float factor) {
  std::vector<float> direct = panel_->get_directImage(), scatter = panel_->get_scatterImage();
  for (float& v : direct) v *= factor;
  for (float& v : scatter) v *= factor;
  std::vector<float> filtered = blur_ ? blur_->apply(scatter) : scatter;
  std::vector<float> total(filtered.size());
  for (size_t k = 0; k < total.size(); ++k) total[k] = filtered[k] + direct[k];
  refuseNonFinite(projection, direct, scatter, filtered, total);
  imagesWritten_ = true;

  // The blur above runs here, on the device of this thread where there is
  // one; only the files go to the saver's thread.
  struct Images {
    std::string prefix;
    int projection;
    bool preview;
    int width, height;
    double pixelSizeX, pixelSizeY;
    std::vector<float> direct, scatter, filtered, total;
  };
  auto images = std::make_shared<Images>(Images{outputPrefix(), projection, request_ == ScatterRequest::preview,
                                                world_.width, world_.height, world_.getPixelSizeX(),
                                                world_.getPixelSizeY(), std::move(direct), std::move(scatter),
                                                std::move(filtered), std::move(total)});
  imageSaver_.post([this, images] {
    const Images& i = *images;
    const auto save = [this, &i](const char* part, const std::vector<float>& pixels) {
      const MemoryImagePtr image =
          wrapMemoryImage<float>(const_cast<float*>(pixels.data()), size_t(i.width), size_t(i.height), 1);
      image->pixelSizeX = i.pixelSizeX;
      image->pixelSizeY = i.pixelSizeY;
      saveImage(seriesImageName(i.prefix + part, i.projection, "tif"), *image);
    };
    if (i.preview) {
      save("direct_", i.direct);
      save("scatter_", i.scatter);
    }
    save("scatter_filtered_", i.filtered);
    if (!i.preview) return;
    save("total_", i.total);
  });
}

// A last guard, as for the analytical images: no image of NaN or infinity
// is written and called a success. The images of a projection are checked
// before any of them goes to the saver; the first cause found is named.
void ScatterRun::refuseNonFinite(int projection, const std::vector<float>& direct, const std::vector<float>& scatter,
                                 const std::vector<float>& filtered, const std::vector<float>& total) const {
  const std::size_t width = std::size_t(std::max(world_.width, 1));
  const struct {
    const std::vector<float>& pixels;
    const char* cause;
  } images[] = {
      {direct, "the direct image the Monte Carlo stage counted"},
      {scatter, "the scatter image the Monte Carlo stage counted"},
      {filtered, "the blur of the scatter image"},
      {total, "the sum of the direct and the blurred scatter images"},
  };
  for (const auto& image : images) {
    const std::string bad = kvr::nonFinitePixels(image.pixels.data(), image.pixels.size(), width);
    if (bad.empty()) continue;
    const std::string name = seriesImageName(outputPrefix() + "scatter_filtered_", projection, "tif");
    KVR_THROW(std::runtime_error, "Image " + kvr::excerpt(name) + " was not written: " + bad + "; they come from " +
                                      image.cause + " at projection " + std::to_string(projection) + ".");
  }
}

ScatterRun::PreviewTakenBackOnFailure::~PreviewTakenBackOnFailure() {
  if (!run || std::uncaught_exceptions() <= uncaught) return;
  try {
    run->imageSaver_.wait();
  } catch (...) {
    // The run's own failure is what is said; what the saver wrote is listed all the same.
  }
  takeBackPreview(run->written());
}

std::vector<kvr::FileIdentity> ScatterRun::written() const {
  const std::lock_guard<std::mutex> lock(writtenMutex_);
  std::vector<kvr::FileIdentity> files;
  files.reserve(written_.size());
  for (const auto& entry : written_) files.push_back(entry.second);
  // The record last: a removal cut short leaves no image without it.
  if (recorder_)
    if (kvr::FileIdentity record = recorder_->written(); record.present) files.push_back(std::move(record));
  return files;
}

}  // namespace runs
