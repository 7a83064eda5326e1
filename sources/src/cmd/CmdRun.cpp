#include "CmdRun.h"

#include "ConsoleProgress.h"
#include "MatrixList.h"
#include "RunSummary.h"

#include "common/core/FolderLock.h"
#include "common/core/Log.h"
#include "renderer/noise/Noise.h"
#include "common/core/RunControl.h"
#include "common/core/SignalEnd.h"
#include "common/core/UserMessage.h"
#include "renderer/spectrum/Spectrum.h"
#include "world/World.h"
#include "runs/RenderRun.h"
#include "runs/RunChecks.h"
#include "runs/RunFiles.h"
#include "runs/SetupFigures.h"
#include "runs/NewSeries.h"
#include "runs/LeftWrites.h"

#include <boost/filesystem/operations.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

namespace {

// True when there is no fault; otherwise each is logged, and nothing is computed.
bool passes(const std::map<std::string, std::string>& errors) {
  if (errors.empty()) return true;
  KVR_LOG(error) << "The set-up cannot be computed (" << errors.size() << " error(s)):";
  for (const auto& entry : errors) KVR_LOG(error) << "\t" << entry.second;
  return false;
}

}  // namespace

int reportSpectrum(World& world, const CmdOptions& options, bool useGpu) {
  const auto started = std::chrono::steady_clock::now();
  // Figures of a set-up that cannot be computed ("Counts = inf") would be
  // taken for the run's.
  world.projectLoaded = true;
  // The checks' spectrum is the one reported.
  runs::SpectrumOnce figures(world);
  std::map<std::string, std::string> errors = runs::setupErrors(world, figures);
  // Relative to the working folder, as the output folder is: the check, the
  // writes and the log name the same files.
  const std::string prefix =
      options.spectrumPrefix ? boost::filesystem::absolute(*options.spectrumPrefix).string() : std::string();
  const std::string full = prefix + "_full.dat", components = prefix + "_components.dat";
  if (options.spectrumPrefix) {
    // Outputs, as the images are: a link at their names is replaced, so what
    // it names is no concern of the run's.
    const std::string files = runs::specialOutputsFault({full, components}, false);
    if (!files.empty()) errors["spectrumFiles"] = files;
  }
  if (!passes(errors)) return kInvalidSetUp;
  const Spectrum& spectrum = figures.get();
  Noise noise;
  noise.init(world, useGpu, spectrum.components);

  const float counts = sumComponentCounts(spectrum.components);
  KVR_LOG(info) << "DetectedCount (ADU)= " << counts;
  const std::string saturation = runs::saturationWarning(world, noise);
  if (!saturation.empty()) KVR_LOG(warning) << saturation;
  KVR_LOG(info) << "Noise (ADU) = " << static_cast<double>(noise.countsNoise);
  // Relative to the counts of the delivered image: with averaged frames the
  // image holds DetectedCount / accumulation and the noise of that average, so
  // the percentage is the noise model's own, not Noise (ADU) over the sum.
  KVR_LOG(info) << "Noise (%) = " << static_cast<double>(noise.noisePercent());
  KVR_LOG(info) << "PSF noise reduction = " << noise.psfNoiseReduction;
  KVR_LOG(info) << "#### Spectrum samples info #### ";
  for (size_t i = 0; i < spectrum.components.size(); ++i) {
    const SpectrumComponent& c = spectrum.components[i];
    KVR_LOG(info) << "\tComponent index = " << i;
    KVR_LOG(info) << "\t\t Energy bounds = [" << c.startEnergy << "," << c.stopEnergy << "]";
    KVR_LOG(info) << "\t\t Average energy = " << c.meanEnergy;
    KVR_LOG(info) << "\t\t Flux = " << c.rawFlux;
    KVR_LOG(info) << "\t\t Flux filtered = " << c.filteredFlux;
    KVR_LOG(info) << "\t\t Flux detected (X rays) = " << c.detectedFlux;
    KVR_LOG(info) << "\t\t Flux detected (optical photons) = " << c.electronFlux;
    KVR_LOG(info) << "\t\t Detection efficiency = " << c.efficiency;
    KVR_LOG(info) << "\t\t Counts = " << c.counts;
  }
  if (options.spectrumPrefix) {
    spectrum.saveSpectrums(full, kvr::LinkAtTarget::replace);
    spectrum.saveComponents(components, kvr::LinkAtTarget::replace);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    KVR_LOG(info) << spectrumFilesSummary(full, components, took.count());
  }
  return 0;
}

namespace {

// A matrix list file read into the World by `set`; a fault of the file is
// recorded under `key`.
template <class Set>
void readMatrices(const std::string& path, MatrixKind kind, const char* key, Set set,
                  std::map<std::string, std::string>& errors) {
  try {
    set(readMatrixList(path, kind));
  } catch (const std::invalid_argument& e) {
    errors[key] = e.what();
  }
}

// The per-projection lists must agree with each other, and with n for the
// one the World completes from the scan.
void checkMatrixCounts(const World& world, const CmdOptions& options, std::map<std::string, std::string>& errors) {
  const size_t projections = world.projectionMatrices.size(), scenes = world.transformationMatrices.size();
  const auto fault = [&](const char* key, const std::string& file, size_t count, const std::string& against) {
    errors[key] = "Matrix file " + file + ": " + std::to_string(count) + (count == 1 ? " matrix" : " matrices") +
                  " for " + against;
  };
  if (projections > 0 && scenes > 0) {
    if (projections != scenes)
      fault("transformationMatrices", *options.transformationMatrices, scenes,
            std::to_string(projections) + " projection matrices");
  } else if (projections > 0 && projections != size_t(world.n)) {
    fault("projectionMatrices", *options.projectionMatrices, projections,
          "n = " + std::to_string(world.n) + " projections");
  } else if (scenes > 0 && scenes != size_t(world.n)) {
    fault("transformationMatrices", *options.transformationMatrices, scenes,
          "n = " + std::to_string(world.n) + " projections");
  }
}

// A matrix whose bodies the renderer cannot place, named by its file and line
// (matrix k stands on line k + 1: blank lines may only end a file).
void checkMatrixPlacement(const World& world, const CmdOptions& options, std::map<std::string, std::string>& errors) {
  const std::optional<runs::MatrixFault> fault = runs::matrixPlacementFault(world);
  if (!fault) return;
  const char* key = fault->projection ? "projectionMatrices" : "transformationMatrices";
  const std::string& file = fault->projection ? *options.projectionMatrices : *options.transformationMatrices;
  errors[key] = "Matrix file " + file + ": line " + std::to_string(fault->index + 1) + ": " + fault->what;
}

// The checks the desktop program makes before a run, with the faults of the
// project file and of the matrix files; true when the set-up passes, else each
// fault is logged and nothing is rendered. Warnings are logged either way.
// The checks' spectrum is the run's.
bool setUpIsValid(World& world, const CmdOptions& options, const std::string& outputFolder,
                  runs::SpectrumOnce& spectrum) {
  world.projectLoaded = true;
  std::map<std::string, std::string> errors;
  if (options.projectionMatrices)
    readMatrices(*options.projectionMatrices, MatrixKind::projection, "projectionMatrices",
                 [&world](World::MatrixList m) { world.setProjectionMatrices(std::move(m)); }, errors);
  if (options.transformationMatrices)
    readMatrices(*options.transformationMatrices, MatrixKind::scene, "transformationMatrices",
                 [&world](World::MatrixList m) { world.setTransformationMatrices(std::move(m)); }, errors);
  if (errors.empty()) checkMatrixCounts(world, options, errors);
  if (errors.empty()) checkMatrixPlacement(world, options, errors);
  if (errors.empty()) errors = runs::acquisitionErrors(world, outputFolder, spectrum);
  for (const auto& entry : errors.empty() ? runs::setupWarnings(world, spectrum) : world.getWarnings())
    KVR_LOG(warning) << entry.second;
  return passes(errors);
}

// The folder created and locked against other runs: no other run has a
// write in flight there while this one cleans it up. What a run killed
// outright while it held the lock left half-written goes first, before the
// run may be refused and let the lock go.
std::unique_ptr<kvr::FolderLock> lockOutputFolder(const World& world, const std::string& folder) {
  runs::createFolder(folder, "Cannot create the output folder");
  auto lock =
      std::make_unique<kvr::FolderLock>(folder, "Pelorix_cmd", runs::writesOf(world, folder, runs::kAcquisitionRun));
  runs::removeWritesLeftBy(lock->left(), world, folder);
  return lock;
}

// The bytes of every file the run wrote, its band images included.
std::uint64_t writtenBytes(const runs::RenderRun& run) {
  std::uint64_t bytes = 0;
  for (const kvr::FileIdentity& file : run.written()) bytes += file.size;
  return bytes;
}

// The run an interrupt cancels, for as long as it lasts.
class AttachedRun {
public:
  AttachedRun(Interrupts& interrupts, RunControl& control) : interrupts_(interrupts) { interrupts.attach(control); }
  ~AttachedRun() { interrupts_.detach(); }
  AttachedRun(const AttachedRun&) = delete;
  AttachedRun& operator=(const AttachedRun&) = delete;

private:
  Interrupts& interrupts_;
};

}  // namespace

int runAcquisition(World& world, const CmdOptions& options, const std::string& outputFolder,
                   Interrupts& interrupts, std::string& failed) {
  failed = "the acquisition into " + kvr::excerpt(outputFolder) + " did not start";
  runs::SpectrumOnce spectrum(world);
  if (!setUpIsValid(world, options, outputFolder, spectrum)) return kInvalidSetUp;
  std::unique_ptr<kvr::FolderLock> lock;
  try {
    lock = lockOutputFolder(world, outputFolder);
  } catch (const kvr::FolderInUse& e) {
    KVR_LOG(error) << e.what();
    return kFolderInUse;
  }

  RunControl control;
  ConsoleProgress progress(std::cout);
  // Images saved per series (projections, references, darks): a report comes
  // after each saved image.
  std::array<std::atomic<int>, 3> written{};
  control.setProgressCallback([&progress, &written](const RunProgress& p) {
    if (p.stepIndex >= 0 && p.stepIndex < 3) ++written[size_t(p.stepIndex)];
    progress.report(int(p.current), int(p.done), int(p.total), p.unitSeconds, p.stepIndex);
  });
  const auto counts = [&written] { return SeriesCounts{written[0], written[1], written[2]}; };
  const auto started = std::chrono::steady_clock::now();
  // Creates the folder, so images are not lost for want of it; throws,
  // naming the images, when any image could not be written.
  runs::RenderRun run(world, control);
  run.setProgram("Pelorix_cmd");
  run.setSpectrum(spectrum.get());
  // What the series this run replaces made stale goes first, as the
  // desktop program clears the folder before a run: none of it may pass
  // for the new series', and no image of the old series that this run
  // does not write again stays beside the new ones, nor a temporary file
  // its record names. The images this run writes again stay until each is
  // replaced whole, and the reconstructions stay, their records saying
  // what they were made from. A file at a name this run writes that no
  // record vouches for refuses the run: nobody is asked about it.
  run.setRemoveStale(true);
  // The record's digests of the set-up, whose cost grows with it, are taken
  // before the run can be interrupted: a signal meanwhile ends the program
  // at once, nothing written yet, as during the checks.
  run.prepare(outputFolder);
  std::uint64_t bytes = 0;
  {
    const AttachedRun attached(interrupts, control);
    try {
      run.acquire(outputFolder);
    } catch (const runs::RunRefused& e) {
      KVR_LOG(error) << e.what();
      return kInvalidSetUp;
    } catch (...) {
      progress.endLine();
      failed = stoppedRunText(counts(), writtenBytes(run), outputFolder);
      throw;
    }
    bytes = writtenBytes(run);
  }
  progress.endLine();
  if (!control.isCancelled()) {
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    KVR_LOG(info) << runSummary(counts(), bytes, outputFolder, took.count());
    return 0;
  }
  const int signal = interrupts.received();
  KVR_LOG(warning) << "Interrupted by " << kvr::signalName(signal) << ": " << written[0] << " projection(s), "
                   << written[1] << " reference image(s) and " << written[2] << " dark image(s) were written to "
                   << kvr::excerpt(outputFolder) << "; the acquisition is incomplete";
  return kvr::signalExitCode(signal);
}
