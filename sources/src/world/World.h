#pragma once
// The whole description of one simulated acquisition, and the project model.
// A plain copyable value: the GUI owns the current one, the undo history and
// every worker hold copies, which share no state (meshes and materials are
// shared read-only). Who writes the result folders now is the desktop
// program's run state, not the World's.

#include "world/records/Detector.h"
#include "world/records/Filter.h"
#include "world/records/JsonConversions.h"
#include "world/sample/SampleComponent.h"
#include "world/records/Source.h"

#include <QMetaType>
#include <QString>

#include <glm/mat4x4.hpp>

#include <array>
#include <map>
#include <optional>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

class QJsonObject;

namespace kvr {
enum class LinkAtTarget;
struct NameAtCommit;
}  // namespace kvr

// Result of reading a project.
enum ReadStatus { HashValid = 0, NoHash = 1, HashDiffers = 2, FileNotOpened = 3 };

class World {
public:
  enum RenderMode : std::int32_t {
    proj = 0,
    flat,
    dark,
    attenuation,
    phaseShift,
    intersectionLength,
    nbrFaceCrossed,
    MCS_total,
    MCS_direct,
    MCS_scatter,
    MCS_scatter_filtered
  };
  static constexpr int renderModeCount = 11;

  using MatrixList = std::vector<glm::dmat4>;

  bool projectLoaded = false;
  double d0 = 0.3;  // source to rotation axis, m
  double d1 = 0.3;  // rotation axis to scintillator, m
  bool lockSourceToScint = false;
  double startingAngle = 0.0;  // degrees
  double angleRange = 360.0;   // degrees
  std::int32_t width = 1023;   // detector pixels
  std::int32_t height = 511;
  std::int32_t renderAlgorithm = 0;
  RenderMode renderMode = proj;
  Source source;
  std::vector<Filter> filters;
  std::vector<SampleComponent> sampleComponents;
  Detector detector;
  std::int32_t components = 4;  // energy bands
  std::string componentsStrategy = "Linear";
  std::int32_t n = 300;  // projections
  std::int32_t Nrefs = 30;
  std::int32_t Ndarks = 30;
  double exposureTime = 1.0;  // s
  std::int32_t accumulation = 1;
  bool averageAccumulation = false;
  bool disableNoise = false;
  bool autoPreview = true;
  float previewAngle = 0.0f;
  bool disablePhaseSim = false;
  bool saveImageComponentsSeparately = false;
  bool scatterSimulationEnabled = false;
  std::int64_t Nparticles = 1000000;
  std::int64_t NdrawnPhotons = 100;
  bool savePhaseSpace = false;
  std::uint32_t seed = 34537;
  double scatterBlur = 0.0;  // FWHM, m
  bool autoScatterBlur = true;
  double scaling = 1.0;
  bool autoScaling = true;
  // The noise model's filtered photons per pixel as the projection tab last
  // computed them for this set-up; -1 until then. Not in the project file: a
  // change of the set-up puts it back to -1.
  double cachedFilteredFlux = -1.0;
  std::int32_t maxScatter = -1;  // -1: no limit
  std::int32_t angularSubsampling = 10;
  std::string resourcesDirectory;
  std::string projectDirectory;
  std::string projectionsDirectory;
  std::string reconstructionDirectory;
  bool autoGeomConfig = true;
  float minTransmission = 0.001f;
  bool doRampFilter = true;
  float apodizationStart = 0.5f;
  bool doPaganin = false;
  float deltaOverBeta = 10.0f;
  std::int32_t volumeSize_x = 1, volumeSize_y = 1, volumeSize_z = 1;
  float voxelSize_x = 1.0f, voxelSize_y = 1.0f, voxelSize_z = 1.0f;  // m
  float volumePos_x = 0.0f, volumePos_y = 0.0f, volumePos_z = 0.0f;  // voxels
  float rotationAxis = 0.5f;  // pixels from the centre of the projections
  MatrixList projectionMatrices;      // explicit lists (command line only)
  MatrixList transformationMatrices;
  std::int32_t Ncpu = -1;  // -1: all
  std::vector<std::int32_t> GPUids;
  // Stored values of the last project read that could not be taken as they
  // stand and were replaced (key -> message naming the key and the stored
  // value). Not saved; a run from the file refuses them.
  std::map<std::string, std::string> readFaults;
  // Values of the last project read that were not of their key's JSON type
  // and were converted (key path -> the value as written and as read). Not
  // saved; a refusal of a value still as read shows it as written.
  recordjson::Conversions conversions;

  // Defaults; reads "Ncpu" and "GPUids" from the user settings.
  World();
  World(const World&) = default;
  World& operator=(const World&) = default;
  // A World handed on (a change's proposed state to the thread that digests
  // it) is moved, not copied: a scene of thousands of parts takes a while to copy.
  World(World&&) = default;
  World& operator=(World&&) = default;
  ~World() = default;

  // Ncpu, or all OpenMP threads for -1, within 1 .. maxThreadCount(): a bad
  // setting never reaches an OpenMP num_threads clause as 0 or as 100000.
  int getNcpu() const;
  // A count above maxThreadCount() is lowered to it, with a warning; so is
  // the stored setting when a World reads it.
  void setNcpu(int n, bool save);
  std::vector<std::int32_t> getGPUids() const { return GPUids; }
  void setGPUids(std::vector<std::int32_t> ids, bool save);

  // Effective pixel size in the scintillator plane, m.
  double getPixelSizeX() const;
  double getPixelSizeY() const;
  double getPixelSizeAtRotationAxis() const;
  void updateAutoGeomConfig();

  std::uint64_t getNbObjects() const;
  ObjectSample& getObjectSample(size_t component);
  const ObjectSample& getObjectSample(size_t component) const;
  ObjectSample& getSubObjectSample(size_t component, size_t subComponent);
  const ObjectSample& getSubObjectSample(size_t component, size_t subComponent) const;
  bool hasComponent(const std::string& name) const;

  // scatterBlur, or with autoScatterBlur the automatic value.
  double getScatterBlur() const;
  // The blur the run takes with autoScatterBlur on, whatever the flag says.
  double automaticScatterBlur() const;
  // Factor that turns the counts of a Monte Carlo run of N photons (-1: those
  // a run launches for Nparticles) into image counts: `scaling`, or with autoScaling the
  // automatic factor. Defined with the spectrum and noise model (library
  // pelorix_noise).
  double getMonteCarloScaling(std::int64_t N = -1) const;
  // The automatic factor, whatever autoScaling says: the beam's filtered
  // photons per pixel over the photons per pixel of N (-1: as above) spread
  // over the cone that covers the detector; the beam's photons are
  // cachedFilteredFlux when it is set. std::invalid_argument for N <= 0.
  double automaticMonteCarloScaling(std::int64_t N = -1) const;

  // Render modes.
  static std::array<std::string, renderModeCount> getRenderStrings();
  static std::array<std::string, renderModeCount> getRenderNames();
  static QString getRenderUnitLabel(RenderMode mode);
  static QString getRenderUnit(RenderMode mode);
  static RenderMode getRenderFromStr(std::string key);
  static std::string getStrFromRender(RenderMode mode);

  // Projection matrices (scene to detector pixels), scene transformations and
  // the inverses of the projection matrices, one per projection.
  std::tuple<MatrixList, MatrixList, MatrixList> getMatrices() const;
  void setProjectionMatrices(MatrixList matrices) { projectionMatrices = std::move(matrices); }
  void setTransformationMatrices(MatrixList matrices) { transformationMatrices = std::move(matrices); }

  // Project file. setPaths comes first: the project directory anchors "data"
  // and the relative output folders.
  void setPaths(std::string resourcesDirectory, std::string projectDirectory);
  void write(QJsonObject& object) const;
  // What write writes, without making the data folder: for a digest of the set-up.
  void writeSetUp(QJsonObject& object) const;
  ReadStatus read(const QJsonObject& object);
  // FileNotOpened when the file cannot be opened; std::invalid_argument when it
  // does not hold a JSON object or is beyond any project: its text
  // (readProjectText), the memory its document takes parsed, or its parts,
  // filters and mesh files (kvr::bounds::projectParts).
  ReadStatus readProjectFile(const std::string& path);
  // The text of the project file with its "hash", which readProjectFile reads
  // back bit for bit; std::invalid_argument naming what is too large when it
  // would be refused by readProjectFile.
  std::string projectFileText() const;
  // Writes the project with its "hash" through a temporary file renamed into
  // place; throws std::invalid_argument as projectFileText, before anything
  // is written, and std::runtime_error when the write fails; either leaves
  // the previous file as it was.
  void saveProjectFile(const std::string& path) const;
  // The same with the text projectFileText made.
  void saveProjectFile(const std::string& path, const std::string& text) const;
  // The same, taking a link at the name as `link` says (a project file the
  // user keeps as a link is written through it; the autosave file replaces
  // one), and the name only while it holds what `standing` says (else
  // kvr::NameChangedError, and the file at the name stays).
  void saveProjectFile(const std::string& path, const std::string& text, kvr::LinkAtTarget link,
                       const kvr::NameAtCommit& standing) const;

  // Meshes are numbered in component order (own meshes, then sub-components');
  // -1 for an index out of range.
  std::int64_t getComponentFirstMeshIndex(size_t component) const;
  std::int64_t getSubComponentFirstMeshIndex(size_t component, size_t subComponent) const;

  // Fault of the set-up per faulty field ("objectSample.density" + object
  // name, ...); empty while no project is loaded. Besides the sample and the
  // scintillator formula it names the values no run can compute with: lengths,
  // densities and the exposure that are negative or not finite, lengths the
  // single-precision renderer cannot hold, no energy band, and detector sizes
  // or projection counts whose images or geometry this machine cannot hold.
  std::map<std::string, std::string> getErrors() const;
  // Values a run computes with but that deserve a word (key -> message naming
  // the key): a band strategy or camera bit depth it does not know, a detector
  // name the catalogue does not hold, a mesh that is not a closed surface.
  std::map<std::string, std::string> getWarnings() const;

  // Stored results. The checks look only directly inside their folder.
  bool hasProjectionFiles() const;
  bool hasAnyProjectionImage() const;
  bool hasReconstructionFiles() const;
  bool hasTemporaryFiles() const;
  std::string temporaryDirectory() const;

private:
  void readOutputFolders(const QJsonObject& o);
  void readSample(const QJsonObject& o);
  void resolveChainRecords(const QJsonObject& o);
  void correctScalars(const QJsonObject& o);
  void checkStoredDensity(const QJsonObject& body, const std::string& name);
  bool checkStoredWhole(const QJsonObject& o, const char* key, int lowest, const QString& rule);
  void checkStoredCount(const QJsonObject& o, const char* key, int lowest, int replacement);
  // Reads every value but the hash; returns the stored hash, when there is one.
  std::optional<QString> readValues(const QJsonObject& o);
  ReadStatus checkHash(const std::optional<QString>& stored) const;
};

Q_DECLARE_METATYPE(World)
