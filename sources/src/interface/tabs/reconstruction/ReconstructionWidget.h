#pragma once
// The reconstruction tab: the control strip, the run control (the
// reconstruction of a volume or of one slice from the stored radiographs on
// a worker thread, with progress and cancel) and the results page (the slice
// viewer with the status bar's choice of result and slice), wired together.

#include <QWidget>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ProjectionFileState;
class ReconstructionResultsPage;
class ReconstructionRunControl;
class ReconstructionWorker;
class RunState;
class World;

namespace document {
struct ProjectHistory;
}

namespace Ui {
class ReconstructionForm;
}

class ReconstructionWidget : public QWidget {
  Q_OBJECT

public:
  // The tab widget adopts the page.
  explicit ReconstructionWidget(QWidget* parent = nullptr);
  ~ReconstructionWidget() override;

  // The open project's World (the document's), which outlives the tab. Throws std::runtime_error on a second call.
  void setWorld(const World* world);
  // Who writes the result folders now (the document's); a start waits while
  // it is busy and goes on at its removalsDone. Without one nothing waits.
  void setRunState(RunState* state);
  // The document's listing of the projections folder: why the start buttons
  // wait and which series a result was made from, read off the window's
  // thread. A tab given none before its World keeps a listing of its own.
  void setProjectionFiles(ProjectionFileState* files);
  // The document's undo history: a start refused over a series of another
  // set-up asks for an undo only when a state it brings back may reconstruct
  // the series, as the digests kept with the states tell.
  void setHistory(const document::ProjectHistory* history);
  // Whether the project differs from its file (ReconstructionRunControl::setUnsavedQuery).
  void setUnsavedQuery(std::function<bool()> unsaved);

  // sliceId -1: the whole volume. Checks the images and the output folder,
  // then runs the reconstruction on a thread of its own. A start that is
  // refused says why in a box and ends with finished(); while a projection
  // run or a removal of results holds the folders, it waits for it.
  void startReconstruction(int sliceId);
  // Cancels the running reconstruction (or the wait for one) and shows the blank page.
  void stopReconstruction();
  // The program ends by a signal: the run under way stops, and none starts from now on.
  void interruptReconstruction();
  // A projection run or the removals of stale results have ended: a start
  // that waited for them goes on when nothing holds the folders any more.
  void busyEnded();
  // True from a start until the run's end has been handled or the start has failed.
  bool isRunning() const;

  // The display brought in line with the current World: result list, slice
  // selectors, run buttons.
  void refresh();
  // No project on show (none open): no result listed or shown.
  void clearResults();
  // The project closes: its contrast locks go with it.
  void releaseContrastLocks();
  // Another program may have written or deleted results: the result on show
  // says so when it went, and with none on show the list follows the folder.
  void followFolders();
  // The file of the result on show; empty when none is.
  const std::string& shownFile() const;
  // "Volume" (its slice sliceId) or "Slice <id>" into the slice viewer; an
  // empty id shows the blank page.
  void showImage(const QString& fileId, int sliceId);
  void onVolumeSliceIdChanged(int sliceId);
  // The worker's progress: the bar at the fraction's whole percent of the
  // step, the label from reconstructionProgressText; a new step text counts
  // as the next step.
  void onReconstructionProgress(float value, float remaining, const QString& step);
  // A result folder of more entries than this (the user's files beside the
  // results) is listed on another thread; the window keeps painting.
  void setEntriesListedAtOnce(std::size_t entries);

signals:
  void processing();
  void finished();
  void doChange();
  // A run's worker, made and not yet started: what a test needs to hold the
  // run at a chosen point (connect to it directly).
  void workerCreated(ReconstructionWorker* worker);
  // The file of the result on show changed (another result, or none).
  void shownFileChanged();

protected:
  void changeEvent(QEvent* event) override;

private:
  void connectParts();
  // The run's ends and refusals hand the stack back to the results page.
  void connectRunToResults();
  void keepOwnListing();
  bool ownsListing() const;
  // A listing arrived: the label follows it, and a start waiting for it goes on.
  void followListed();

  std::unique_ptr<Ui::ReconstructionForm> ui;
  // Before the widgets they drive are deleted, they go.
  std::unique_ptr<ReconstructionRunControl> run;
  std::unique_ptr<ReconstructionResultsPage> results;
  const World* world = nullptr;
  ProjectionFileState* projectionFiles = nullptr;
};
