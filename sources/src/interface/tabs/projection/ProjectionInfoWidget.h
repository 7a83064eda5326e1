#pragma once
// The control strip at the top of the projection tab: run and stop of a full
// tomography, the preview options (refresh, automatic refresh, render mode,
// angle), the progress of a running computation, the choice of one computed
// projection after a run, and the contrast histogram of the shown image.
//
// It computes nothing. It reads the World, tells the tab what the user asked
// for through its signals, posts angle changes and stop requests on the event
// bus, and is called back by the tab to change page, progress and selection.
// Three pages: preview (run button, preview options), running (stop button,
// progress) and results (run button, projection choice).

#include <QMovie>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runs/ProjectionSeries.h"
#include "world/SeriesState.h"
#include "world/World.h"

class ProjectionFileState;

namespace Ui {
class ProjectionInfoForm;
}

// Index of the computed projection shown for an angle of the scan (degrees):
// the image whose angle start + i x range / n the angle reaches, allowing a
// thousandth of an image for the rounding of that angle on its way through
// single precision, clamped to 0 .. n - 1 (an angle outside the scan, or a
// scan of no range, gives the nearest end).
int projectionIndexAt(double degrees, double startingAngle, double angleRange, int n);

class ProjectionInfoWidget : public QWidget {
  Q_OBJECT

public:
  explicit ProjectionInfoWidget(QWidget* parent = nullptr);
  ~ProjectionInfoWidget() override;

  // Once, before anything else; the World outlives the panel. A second call
  // throws std::runtime_error and keeps the first World.
  void setWorld(const World* world);
  // The document's listing of the projections folder, read off the window's
  // thread; without one (a panel on its own) the panel keeps a listing of its
  // own, read off the window's thread too. Before setWorld.
  void setProjectionFiles(ProjectionFileState* files) { files_ = files; }

  // Results page when the World's projection files are all on disk, preview
  // page otherwise (and while the folder is being listed: the listing names
  // the page when it comes, unless another page is shown first); then the
  // World's preview settings.
  void updateFromFiles();
  void updateFromWorld();
  // Enables run and refresh for a valid set-up; otherwise disables them and
  // lists the set-up's errors in their tooltips and in a pop-up.
  void updateButtons();
  void showPreviewPage();
  // The results page with the World's scan, without naming an image. It
  // takes the series the projections folder offers (with scatter when the
  // merge is whole, else without), names it in its title and in the log, and
  // names that series' files from then on. Shown again for the same folder
  // and scan (a late listing, the document's verdict), it keeps the image
  // the user chose; otherwise it opens at the first.
  void showSimulationPage();
  // The results page of a run that has just ended: its new series opens at
  // the first image, whatever was chosen among the series it replaced.
  void showNewResults();
  // Names the file of the projection selected on the results page.
  void showSelectedProjection();
  // The results page's series lost its files (a merged series made stale):
  // the folder's series is listed again and the selected projection of what
  // is left is named, when `exists` finds its file. False otherwise, or off
  // the results page.
  bool showSeriesLeft(const std::function<bool(const QString& stem)>& exists);
  bool isShowingSimulation() const { return resultsShown_; }
  // The angle of the projection selected on the results page.
  double simulationAngle() const;
  // Another program may have written or deleted the projections: at the
  // next listing, a series that appeared or went takes the page with it, and
  // a series that changed (its merge made or deleted) is shown as it is now.
  // A run's progress page stays.
  void followFolders();
  void setPreviewRunning(bool running);
  void setPreviewAngle(double degrees);
  // Selects the projection at that angle and names its file.
  void setSimulationAngle(double degrees);
  World::RenderMode renderMode() const;
  // Selects the mode with its signals: the tab stores it and shows its image.
  void setRenderMode(World::RenderMode mode);
  // Selects the mode the World already holds, without signals; contrast
  // lines locked for another unit are released.
  void showRenderMode(World::RenderMode mode);
  // The running page with the step and the time left; the page stays until
  // the run's end changes it, whatever listing of the folder arrives.
  void setProgress(int percent, const QString& stepName, int secondsRemaining);
  void setContrastLines(double low, double high);
  void setHistogram(std::pair<std::vector<float>, std::vector<long long>> histogram);
  // The image is gone: its histogram and the contrast window that is not locked.
  void clearContrast();
  // The contrast locks are the open project's: another project starts without them.
  void releaseContrastLocks();

public slots:
  // Progress posted on the event bus; timeRemaining in seconds, 0 or less when unknown.
  void showSimulationProgress(QString stepName, double progress, double timeRemaining);

signals:
  void onAutoPreviewChanged(bool bAutoPreview);
  void onRefreshPreview();
  void onRunSimulation();
  // Full path of the image to show, without extension; a merged projection
  // with scatter is named in full (".raw").
  void onSimulationImageChanged(std::string filename);
  void onContrastChanged(double lowEdge, double highEdge);
  // The set-up's errors as the run button lists them, one per line; empty
  // once it can be computed. Said whenever the buttons follow the set-up.
  void setupErrorsChanged(const QString& errors);
  void renderModeChanged(int renderMode);
  void generateHistogram(int Nbins, double lowEdge, double highEdge);

protected:
  void changeEvent(QEvent* event) override;

private:
  void insertRenderModes();
  void connectControls();
  void onRenderModeSelected();
  void onRefreshPressed();
  void onPreviewSliderMoved(int position);
  void onPreviewAngleTyped(double degrees);
  void notifyImageAngle(int index);
  void showErrorsSoon(const QString& text);
  // The pop-up listing the set-up's errors, at the pointer.
  void showErrors(const QString& text);
  // The set-up's errors, one a line; empty for a set-up that can be computed.
  QString setupErrorsText() const;
  // Run and refresh on for a set-up without errors; their tips list the errors.
  void tipButtons(const QString& errors);
  void retranslate();
  std::string previewFileName() const;
  // The file of a computed projection: the merged image with scatter, named
  // in full, or the projection's path without extension.
  std::string projectionFileName(int index) const;
  void showProjectionSeries();
  // ", of other Monte Carlo settings" after "with scatter", and the like.
  QString scatterSettingsText() const;
  // What the folder's series is, under the pages: not one run's, computed
  // from another set-up, or another program's run writing it (its progress
  // on the running page). True while such a run is shown.
  bool showSeriesState();
  // The running page shows a run of this program.
  bool ownRunShown() const;
  void showStateLine();
  // The listing the panel reads: the document's, else its own.
  ProjectionFileState& files();
  // A listing arrived: the page and the series state follow it.
  void followListed();

  std::unique_ptr<Ui::ProjectionInfoForm> ui_;
  // The pop-up listing the set-up's errors, as last shown.
  QString errorsTip_;
  // The refresh button's tip when no preview runs: with the set-up's errors, if any.
  QString refreshTip_;
  const World* world_ = nullptr;
  ProjectionFileState* files_ = nullptr;
  // The line of the series' state waits for the listing or for the state's
  // digests: it is said when they come (the line alone, never the page).
  bool seriesLineWaits_ = false;
  // The running page shows another program's run.
  bool outsideRun_ = false;
  // What the log was last told of the folder: said once per change.
  std::string seriesLogged_, stateLogged_;
  bool resultsShown_ = false;
  // The folder and scan the results page was last shown for: the image
  // chosen among them stays while they do.
  struct ShownScan {
    std::string folder;
    std::int32_t n = 0;
    float start = 0.0f, range = 0.0f;
    bool operator==(const ShownScan& o) const {
      return folder == o.folder && n == o.n && start == o.start && range == o.range;
    }
  };
  std::optional<ShownScan> resultsScan_;
  runs::ProjectionSeries series_;
  // The page on show was put up while the World's projections folder was
  // being listed: the listing names the page when it comes. Any page shown
  // since (a run's progress, the preview page an edit brings, the results
  // of a run) takes its place.
  bool pageBeforeListing_ = false;
  // followFolders waits for the next listing.
  bool followPending_ = false;
  // Whether the last listing followed held the World's series.
  std::optional<bool> filesListed_;
  void followListing();
  QMovie movie_;
};
