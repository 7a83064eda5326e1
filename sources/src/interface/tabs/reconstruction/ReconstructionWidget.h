#pragma once
// The reconstruction tab: the control strip, the reconstruction of a volume
// or of one slice from the stored radiographs on a worker thread with
// progress and cancel, and the display of the results (the slice viewer with
// the status bar's choice of result and slice).
//
// Results live in the World's reconstruction folder (below the project
// folder when relative): "rec_XxYxZ.raw" for the volume and
// "slice_<id>_XxYx1.raw" for one slice, raw float32. Only those of the
// current volume size are listed. The results display (list, show, label
// from the records) is defined in ReconstructionResults.cpp.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <map>
#include <set>
#include <memory>
#include <string>

#include "common/image/MemoryImage.h"
#include "interface/document/RunState.h"
#include "interface/tabs/reconstruction/ResultLook.h"

namespace runs {
struct SeriesOrigin;
}

class ImageViewer;
class ProjectionFileState;
struct ProjectionListing;
class QLabel;
class QThread;
class ReconstructionWorker;
class World;

namespace Ui {
class ReconstructionForm;
}

// The progress page's text: the step with its number in the run, then the
// time remaining in that step in hours, minutes and seconds; the step alone
// while no estimate is known (remaining below 0, or not a number). The engine
// times each step on its own (mean images, preprocessing, back-projection):
// its figures are the step's, never the whole run's.
QString reconstructionProgressText(int stepNumber, const QString& step, float remaining);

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

  // sliceId -1: the whole volume. Checks the images and the output folder,
  // then runs the reconstruction on a thread of its own. A start that is
  // refused says why in a box and ends with finished(); while a projection
  // run or a removal of results holds the folders, it waits for it.
  void startReconstruction(int sliceId);
  // Cancels the running reconstruction (or the wait for one) and shows the blank page.
  void stopReconstruction();
  // A projection run or the removals of stale results have ended: a start
  // that waited for them goes on when nothing holds the folders any more.
  void busyEnded();

  // The display brought in line with the current World: result list, slice
  // selectors, run buttons.
  void refresh();
  // No project on show (none open): no result listed or shown.
  void clearResults();
  // The project closes: its contrast locks go with it.
  void releaseContrastLocks();
  // Rebuilds the status bar's list of the results of the current volume
  // size and selects the result of that file stem, if any.
  void updateResultList(const std::string& selected);
  // Another program may have written or deleted results: the result on show
  // says so when it went, and with none on show the list follows the folder.
  void followFolders();
  // The file of the result on show; empty when none is.
  const std::string& shownFile() const { return displayedFile; }
  // "Volume" (its slice sliceId) or "Slice <id>" into the slice viewer; an
  // empty id shows the blank page.
  void showImage(const QString& fileId, int sliceId);
  void onImageSelectionChanged(const QString& fileId);
  void onVolumeSliceIdChanged(int sliceId);
  // The worker's progress: the bar at the fraction's whole percent of the
  // step, the label from reconstructionProgressText; a new step text counts
  // as the next step.
  void onReconstructionProgress(float value, float remaining, const QString& step);

  // A result folder of more entries than this (the user's files beside the
  // results) is listed on another thread; the window keeps painting.
  void setEntriesListedAtOnce(std::size_t entries) { entriesListedAtOnce = entries; }

  // True from a start until the run's end has been handled or the start has failed.
  bool isRunning = false;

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
  // The colour scale names the values and their unit (kReconstructedUnit).
  void labelColourScale();
  void onRunRequest(int sliceId);
  void endWait();
  // What a start waits for: the removal of stale results or a run.
  void showWaitText();
  void launch(int sliceId);
  // A refused start: the box, then idle and finished().
  void refuseStart(const QString& text);
  // True, with a box, while a projection run's chain holds the folders.
  bool refuseDuringRun();
  // Empty when the run can start, else what the box says: judged from the
  // listing of the projections folder, read off this thread. Without one,
  // what needs no listing (the folders, the volume's size): empty when the
  // start may wait for the listing.
  QString checkInputs(const ProjectionListing* listed);
  // The listing of the World's projections folder when it is there and no
  // removal is emptying it; null while it is being read (it is asked for).
  const ProjectionListing* currentListing() const;
  // The start, holding the folders, waits for a listing read since it was
  // asked for (the folder may have changed since the last one); followListed
  // goes on with it.
  void waitForListing(int sliceId);
  bool waitingForListing = false;
  bool listingFresh = false;
  // Why the series in the projections folder, computed from another set-up
  // than the pages show, cannot be reconstructed with theirs (the
  // difference touches what the reconstruction reads): the box's text, from
  // the document's listing, before the project is saved; empty when it can,
  // or while the folder is being listed (checkInputs then says it).
  QString refusalOverAnotherSetUp() const;
  // What checkInputs found to reconstruct: the projections with or without scatter.
  QString inputSeries;
  // The progress page's text, below the series reconstructed.
  void showProgressText(const QString& text);
  void onReconstructionFinished(bool cancelled, int sliceId, int sizeX, int sizeY, int sizeZ);
  void onReconstructionError(const QString& message);
  // Back to idle after a run: the worker deleted, finished() emitted.
  void endRun();
  // Page 2, or page 0 for nothing shown; page 1 stays while a run is under way.
  void showPage(int index);
  void showLoadFailure(const QString& stem, bool missing);
  // No result on show: the viewer with `message` in its place, the series,
  // histogram, contrast window and pixel read-out cleared.
  void clearViews(const QString& message);
  // The result on show, once its file has been deleted: the views clear and say so.
  void dropDeletedResult();
  // The views cleared, saying that `file`, the result on show, has been deleted.
  void sayDeleted(const std::string& file);
  // A removal of the reconstructions is asked for or running.
  bool resultsGoing() const;
  QString otherSetUp() const;
  QString seriesOf(const runs::SeriesOrigin& origin) const;
  void labelSeries();
  void logOrigin(const std::string& stem, const runs::SeriesOrigin& origin);
  void keepOwnListing();
  bool ownsListing() const;
  // A listing arrived: the label follows it.
  void followListed();
  // A check of the result's origin is under way, and another was asked
  // meanwhile: it follows when this one ends.
  bool originChecking = false, originAgain = false;
  // The display names of the results of the current volume size, and the
  // one of the file stem `selected` (empty when none).
  struct ResultList {
    std::set<QString> names;
    QString current;
    // False when the folder held more than the entries looked at.
    bool complete = true;
  };
  ResultList listResults(const std::string& selected, std::size_t entryLimit) const;
  // Any thread.
  static ResultList listResultFiles(const std::string& folder, int x, int y, int z, const std::string& selected,
                                    std::size_t entryLimit);
  std::size_t entriesListedAtOnce = 20000;
  // Counts the listings asked for: only the newest one's is shown.
  std::uint64_t listings = 0;

  std::unique_ptr<Ui::ReconstructionForm> ui;
  ImageViewer* sliceViewer = nullptr;
  const World* world = nullptr;
  ProjectionFileState* projectionFiles = nullptr;
  RunState* runState = nullptr;
  MemoryImagePtr displayedImage;
  // The file of the result on show; empty when none is.
  std::string displayedFile;
  QLabel* seriesLabel = nullptr;
  // Why the blank page shows nothing.
  QLabel* blankLabel = nullptr;
  void showResultList(const ResultList& results);
  // The result whose series the label names: the folders are looked at once
  // per result shown, not at every slice.
  std::string labelledStem;
  // The result on show that the log said no longer matches the folder; empty
  // while it matches.
  std::string staleLogged;
  // What the record of that result says of the settings it was made with.
  RecordedSettings shownSettings;
  // The label's first line, "Reconstructed from: ...", once the origin is checked.
  QString seriesText;
  void readSettings(const std::string& file, const std::string& stem);
  // The axes and the label from shownSettings.
  void applyLook();
  void showLabel();
  QPointer<ReconstructionWorker> worker;
  QPointer<QThread> workerThread;
  // A start waits while the run state is busy; busyEnded goes on with it.
  bool waiting = false;
  int waitingSliceId = -1;
  // The folders, held from the start of a run to its end.
  RunState::RunMark mark;
  // The run's step under way and its number, from 1.
  QString currentStep;
  int stepNumber = 0;
};
