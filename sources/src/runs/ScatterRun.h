#pragma once
// The Monte Carlo scatter run of one World, on the engine's CPU path or on
// the World's first GPU: the engine's scene from the sample components, the
// cone-beam source and flat panel of the acquisition geometry, photon batches
// at the sampled angles, the scaling to image counts and the scatter blur,
// and the images. Three requests:
//   preview       the preview angle; "direct_", "scatter_", "scatter_filtered_"
//                 and "total_" images under "<project>/preview_MCS_";
//   tomography    every angularSubsampling-th angle and the last; one
//                 "scatter_filtered_" image each under "<projections>/MCS_",
//                 and their record (ScatterRecord.h), written before the
//                 first and around each image's commit, saying once they
//                 are all whole that the series is;
//   photonTracks  a few photons at the preview angle on the CPU, every point
//                 and segment of their tracks handed to the draw functions;
//                 no detector, no image.
// Each image is rewritten after every batch with the estimate so far, on a
// thread of its own while the next batch runs (a write not yet started when
// the next batch ends gives way to that batch's); every image is whole on
// disk when run() returns. A cancel lets the running batch finish and write
// its images, then skips the rest. A tomography's record and each of a
// preview's four (PreviewRecord.h) are written around each commit of their
// images (RecordAhead.h; a preview's image from its second write on), and
// a preview that fails takes back
// the images it wrote. On every way out the engine's objects, material tables and
// parameters are released, in that order.

#include "common/core/RunControl.h"
#include "renderer/spectrum/Spectrum.h"
#include "world/MonteCarloBatches.h"
#include "world/World.h"
#include "runs/PreviewRecord.h"
#include "runs/RunPlan.h"
#include "runs/ScatterRecord.h"
#include "runs/StepProgress.h"
#include "common/image/MadeFrom.h"

#include "MCS/SimulationBuilder.h"
#include "MCS/detector/BackgroundSaver.h"

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class MemoryImage;

namespace runs {

class ScatterBlur;

enum class ScatterRequest { preview, tomography, photonTracks };

// The batches of a run (world/MonteCarloBatches.h).
using montecarlo::BatchPlan;
using montecarlo::batchPlan;

// Before a run whose Monte Carlo stage comes after other writes (the
// analytical series first): the files the engine writes while it runs (its
// running sums, its phase-space file when `world` saves one) looked at as
// the stage will look at them, so that a file of the user's at one of their
// names refuses the whole run before its first write (RunRefused, naming
// it), not once its analytical images are written.
void refuseUsersFilesAtTheEnginesNames(const World& world);

class ScatterRun {
public:
  // Copies the World (a preview changes the copy's angle fields); the control
  // must outlive the run.
  ScatterRun(const World& world, ScatterRequest request, RunControl& control);
  ~ScatterRun();

  // The plan of the full run this tomography belongs to: its commits are
  // held to it (ScopedRunPlan), and it learns what each image's name holds
  // once written. Before run(), which refuses a tomography without one
  // (std::logic_error). A preview makes its own (RunPlan::ofPreview): a
  // file at one of its names that no preview's record vouches for refuses
  // it (RunRefused) before anything is written.
  void setPlan(std::shared_ptr<RunPlan> plan) { runPlan_ = std::move(plan); }

  // Called from the engine's tracking threads during a photonTracks run.
  void setDrawFunctions(mcs::DrawPointFunction point, mcs::DrawSegmentFunction segment);

  // Once per object. Throws what failed (engine, spectrum, files); the
  // engine is released all the same.
  void run();

  // "<projections>/MCS_" for a tomography, "<project>/preview_MCS_" otherwise.
  std::string outputPrefix() const;
  // The engine, for a look at its state after the run.
  const mcs::SimulationBuilder& engine() const { return engine_; }
  // Each file the run has written (its images, as their last write left
  // them, and a tomography's record of them): what a stopped or failed run
  // removes, and nothing else. Whole once run() has returned.
  std::vector<kvr::FileIdentity> written() const;

private:
  struct SceneObject {
    int32_t index;
    const ObjectSample* sample;
  };

  bool useGpu() const;
  void buildScene(bool gpu, const BatchPlan& plan, StepProgress& progress);
  int32_t addSampleObject(const ObjectSample& sample, int32_t parent, bool gpu);
  void runAngle(int projection, const glm::dmat4& scene, const BatchPlan& plan, float scaling,
                StepProgress& progress);
  void placeObjects(const glm::dmat4& scene);
  void writeImages(int projection, float factor);
  void saveImage(const std::string& path, const MemoryImage& image);
  void refuseNonFinite(int projection, const std::vector<float>& direct, const std::vector<float>& scatter,
                       const std::vector<float>& filtered, const std::vector<float>& total) const;

  // A preview that fails takes back the images it wrote (takeBackPreview):
  // an image its record does not vouch for (one written after the last
  // records) would refuse the next preview.
  struct PreviewTakenBackOnFailure {
    ScatterRun* run;
    int uncaught = std::uncaught_exceptions();
    ~PreviewTakenBackOnFailure();
  };

  World world_;
  ScatterRequest request_;
  RunControl& control_;
  Spectrum spectrum_;
  mcs::SimulationBuilder engine_;
  mcs::DrawPointFunction drawPoint_;
  mcs::DrawSegmentFunction drawSegment_;
  std::vector<SceneObject> objects_;
  std::shared_ptr<mcs::FlatPanelDetector> panel_;
  // The engine's running sums beside the previews, and its phase-space file
  // in the project folder, each held to what the look before the run found.
  std::shared_ptr<class EngineFiles> sums_, phaseSpace_;
  std::unique_ptr<ScatterBlur> blur_;
  // Filled on the saver's thread: declared before it, so that they outlive
  // its last job.
  mutable std::mutex writtenMutex_;
  std::map<std::string, kvr::FileIdentity> written_;
  // A tomography's record, written as its images are.
  std::unique_ptr<ScatterRecorder> recorder_;
  // A preview's: each image's record, by the image's name.
  std::map<std::string, std::unique_ptr<RecordAhead>> previewRecords_;
  // The images of the angle being run, written while its next batch runs.
  mcs::BackgroundSaver imageSaver_;
  bool ran_ = false;
  bool imagesWritten_ = false;
  std::shared_ptr<RunPlan> runPlan_;
};

}  // namespace runs
