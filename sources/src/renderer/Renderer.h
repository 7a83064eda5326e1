#pragma once
// The renderer turns one World into image files: a series of projections, of
// reference (flat) images and of dark images, or for a one-projection World a
// single preview of its render mode. The GUI's projection worker and the
// command-line program create one per run, install a progress callback and
// call render(). Runs on the CPU threads of the World's setting, or on its
// listed GPUs, one GPU per rendering thread in turn.
//
// Cancel: the owner sets `cancelled` under `mutex` (cancel() does it) from any
// thread, or cancels the RunControl it handed over with useRunControl; render()
// then returns normally and leaves the images already written.

#include "common/image/MemoryImage.h"
#include "common/core/RunControl.h"
#include "RunTime.h"
#include "renderer/spectrum/Spectrum.h"
#include "world/World.h"

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct RenderThreadState;

class Renderer {
public:
  // (current image index, images finished in the series, series size, seconds
  // of this image divided by the thread count, series mode). Called from the
  // rendering threads, concurrently, after each saved image.
  using ProgressCallback = std::function<void(int current, int sum, int total, double runTime, int step)>;
  // The path of a file just written whole: every image and band image of
  // the run. Called from the rendering threads, concurrently.
  using SavedCallback = std::function<void(const std::string& file)>;

  World* world;
  Spectrum spectrum;
  std::vector<float> psfFilter;         // FFT order, detector pixel units; empty without MTF curve
  std::vector<float> sourceBlurFilter;  // FFT order; empty for a point source
  std::vector<float> beamMap;           // image order
  bool useGpu = false;
  std::string imageFormat = "tif";
  ProgressCallback progressCallback = [](int, int, int, double, int) {};
  std::mutex mutex;  // guards `cancelled` only
  bool cancelled = false;

  // Keeps the address of the World, which must outlive the renderer and stay
  // unchanged during a run.
  explicit Renderer(World& world);

  void setProgressCallback(ProgressCallback callback);
  void setSavedCallback(SavedCallback callback);
  // Told the path of each file before it is written: what a run's record
  // says before any image of the run exists. Called from the rendering
  // threads, concurrently; it must not throw.
  void setAboutToSaveCallback(SavedCallback callback);
  // The run every image saved from now on is marked with (kvr::ImageMark:
  // the run, the file's name, its pixels), inside the file; none when empty.
  void setImageMarkRun(const std::string& run);
  void setImageFormat(const std::string& format);
  // From then on the run polls the caller's token instead of `cancelled`; the
  // token must outlive the renderer's runs.
  void useRunControl(RunControl& control);
  // The spectrum of this very World, computed already (for the checks before
  // the run): every series takes it instead of computing its own.
  void useSpectrum(const Spectrum& computed);
  void cancel();
  bool isCancelled();

  // Renders everything the World asks for under `prefix` (a folder followed by
  // "/", or a file-name stem). Throws what a series failed with, after that
  // series; images that could not be saved make the run fail, naming them.
  // The spectrum is computed once for all the series (unless given), and a
  // cancel is seen while it is.
  void render(const std::string& prefix);

  // One series: images 0 .. count - 1 (-1: one per projection matrix); the
  // spectrum of the render under way, else computed first.
  void simulate(World::RenderMode mode, const std::string& seriesPrefix, int count);

  // Sum over the objects of mu * t at the single band of a one-band copy of
  // the World, for projection `projection`, in memory; empty once cancelled.
  MemoryImagePtr drawAttenuation(int projection);

  struct Series;

private:
  SavedCallback savedCallback_;
  SavedCallback aboutToSaveCallback_;
  std::string markRun_;
  RunControl ownControl_{mutex, cancelled};
  RunControl* control_ = &ownControl_;
  bool spectrumGiven_ = false;
  // `spectrum` is the World's, for the series of this render.
  bool spectrumReady_ = false;

  // False when cancelled before the spectrum was made.
  bool prepareSpectrum();

  void prepareBeamAndFilters();
  void simulateThread(Series& series, int tid);
  void prepareThread(Series& series, int tid, RenderThreadState& state);
  // False when the image was abandoned by a cancel.
  bool renderImage(Series& series, int index, RenderThreadState& state);
  void projectMeshes(Series& series, int index, RenderThreadState& state);
  void sumScreens(Series& series, RenderThreadState& state);
  void renderBands(Series& series, int index, RenderThreadState& state);
  void simulateComponent(Series& series, int index, int band, RenderThreadState& state);
  void divideByTotalIntensity(Series& series, RenderThreadState& state);
  void saveBandImage(Series& series, int index, int band, RenderThreadState& state);
  // False when the file could not be written (logged and listed in the series).
  // `saveStep`, when not empty, receives the time spent writing. Throws
  // kvr::NoRoomError, ending the series, when the disk has no room for it, and
  // (refuseNonFinite) for values that are not all finite numbers.
  bool saveImage(Series& series, const std::string& fileName, std::vector<float>& values,
                 const RenderThreadState& state, std::string_view saveStep);
  // Throws, naming the image and the first of its inputs that is not finite,
  // and cancels the run, when a value is NaN or infinite.
  void refuseNonFinite(const Series& series, const std::string& fileName, const std::vector<float>& values,
                       const RenderThreadState& state);
};
