#pragma once
// The projection renderer on a worker thread, for a preview or a full
// acquisition of the projection tab. The worker renders its own copy of the
// World, so the user may go on editing during the run; the renderer is made
// inside start(), on the worker's thread.
//
// Ends with finished(cancelled) when the run returned, cancelled or not, or
// with error(message) alone when it failed. cancel() is called directly from
// the GUI thread while start() is busy.

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/core/RunControl.h"
#include "common/image/MadeFrom.h"
#include "interface/workers/WorkerThread.h"
#include "renderer/spectrum/Spectrum.h"
#include "world/SetUpLooks.h"
#include "world/World.h"

namespace runs {
class RunPlan;
class SeriesRecorder;
}

class RendererWorker : public QObject, public workers::LoggedError {
  Q_OBJECT

public:
  static constexpr bool endsWithError = true;
  static constexpr bool deletesItself = false;

  explicit RendererWorker(World world, QObject* parent = nullptr);
  ~RendererWorker() override;

  // A file-name stem (the project folder followed by "/preview_") for a
  // preview (a World of one projection, runs::RenderRun::preview); a World
  // of more is rendered under it as it stands.
  void setOutputDirectory(const std::string& prefix);
  // The projections folder of a full run, which keeps its series record
  // (the caller holds the folder's lock and has cleaned it up).
  void setAcquisitionFolder(const std::string& folder) { acquisitionFolder_ = folder; }
  // The earlier series' images the full run writes over, which the user
  // agreed to replace: its record lists them until it has (runs::RenderRun::setReplacing).
  void setReplacing(std::vector<kvr::FileIdentity> images) { replacing_ = std::move(images); }
  // The full run's series record, made and begun by its clean-up: the run
  // goes on with it (runs::RenderRun::setRecorder).
  void setRecorder(std::shared_ptr<runs::SeriesRecorder> record) { record_ = std::move(record); }
  // The plan of the run's files its question was asked from (runs::RenderRun::setPlan).
  void setPlan(std::shared_ptr<runs::RunPlan> plan) { plan_ = std::move(plan); }
  // The set-up's digests, taken already: the run's record takes them.
  void setDigests(const setup::SetUpDigests& digests) { digests_ = digests; }
  void setImageFormat(const std::string& format);
  // The World's spectrum, computed already: the run takes it instead of its own.
  void setSpectrum(const Spectrum& spectrum) { spectrum_ = spectrum; }
  // Runs on the worker's thread before the job: where a test holds it.
  void setHold(std::function<void()> hold) { hold_ = std::move(hold); }
  // Runs on the worker's thread once a preview is whole and uncancelled,
  // before finished, with its band images (runs::RenderRun::preview): what
  // is kept beside the image (its record, which digests the files it names)
  // is written where they were computed, on the preview's plan, never on the
  // owner's thread. What it throws fails the preview, which takes back its
  // images.
  void setWhenWhole(std::function<void(const std::vector<std::string>&)> whenWhole) {
    whenWhole_ = std::move(whenWhole);
  }
  // What a full run wrote (runs::RenderRun::written), once it has ended:
  // what its Stop or failure removes.
  const std::vector<kvr::FileIdentity>& written() const { return written_; }

signals:
  void finished(bool bCancelled);
  void error(QString errorMessage);
  // After every saved image, from the rendering thread that saved it: its
  // index in the series, images of the series saved so far, size of the
  // series, seconds it took over the thread count, series (0 projections,
  // 1 reference images, 2 dark images).
  void progress(int current, int sum, int total, double runTime, int step);

public slots:
  void start();
  void cancel();

private:
  World world_;
  RunControl control_;
  std::string imageFormat_ = "tif";
  std::string outputPrefix_;
  std::string acquisitionFolder_;
  std::function<void()> hold_;
  std::function<void(const std::vector<std::string>&)> whenWhole_;
  std::vector<kvr::FileIdentity> written_;
  std::vector<kvr::FileIdentity> replacing_;
  std::shared_ptr<runs::SeriesRecorder> record_;
  std::shared_ptr<runs::RunPlan> plan_;
  std::optional<setup::SetUpDigests> digests_;
  std::optional<Spectrum> spectrum_;
};
