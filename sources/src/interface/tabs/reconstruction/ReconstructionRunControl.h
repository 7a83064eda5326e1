#pragma once
// The reconstruction tab's run control: a start's checks of the images and
// the folders, its wait for a projection run or a removal of results and for
// the listing of the projections folder, the run on a worker thread of its
// own with its progress page, Stop, and the boxes saying why a start was
// refused or a run failed. What a run leaves to show is the results page's:
// the control says when a run ended and leaves the progress page to it.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "interface/document/ProjectHistory.h"
#include "interface/document/RunState.h"

class ProjectionFileState;
struct ProjectionListing;
class QLabel;
class QProgressBar;
class QStackedWidget;
class QThread;
class QWidget;
class ReconstructionWorker;
class World;

// The progress page's text: the step with its number in the run, then the
// time remaining in that step in hours, minutes and seconds; the step alone
// while no estimate is known (remaining below 0, or not a number). The engine
// times each step on its own (mean images, preprocessing, back-projection):
// its figures are the step's, never the whole run's.
QString reconstructionProgressText(int stepNumber, const QString& step, float remaining);

class ReconstructionRunControl : public QObject {
  Q_OBJECT

public:
  // The boxes are `tab`'s, which owns the control; the stack's progress page
  // holds `label` and `bar`.
  ReconstructionRunControl(QWidget* tab, QStackedWidget* stack, QLabel* label, QProgressBar* bar);
  // A run still under way goes on with its own copy of the World; its worker
  // goes, and the folders are let go, once its thread has ended.
  ~ReconstructionRunControl() override;

  void setWorld(const World* world) { world_ = world; }
  // Who writes the result folders now; a start waits while it is busy.
  // Without one nothing waits.
  void setRunState(RunState* state) { runState_ = state; }
  // The listing of the projections folder a start is judged from.
  void setProjectionFiles(ProjectionFileState* files) { projectionFiles_ = files; }
  // The document's undo history: a refusal over a series of another set-up
  // asks for an undo only when a state an undo brings back is one the series
  // may be reconstructed with, by the digests kept with each state. Without
  // it none is.
  void setHistory(const document::ProjectHistory* history) { history_ = history; }
  // Whether the project differs from its file: a start saves it first and
  // then says so, in the log and on the progress page. Without it nothing
  // is said.
  void setUnsavedQuery(std::function<bool()> unsaved) { unsaved_ = std::move(unsaved); }

  // The start button's press: cancels the run or the wait under way, else
  // refuses a start over a series of another set-up than the pages show
  // before the project is saved, else saves it and starts. While the
  // digests that tell the series (the set-up's, or those of a state an undo
  // brings back) are being taken off this thread the press waits for them:
  // listed() goes on.
  void request(int sliceId);
  // sliceId -1: the whole volume. Checks the images and the output folder,
  // then runs the reconstruction on a thread of its own. A start that is
  // refused says why in a box and ends with finished(); while a projection
  // run or a removal of results holds the folders, it waits for it.
  void start(int sliceId);
  // Cancels the running reconstruction (or the wait for one) and shows the blank page.
  void stop();
  // The program ends by a signal: stop(), and no reconstruction starts from now on.
  void interrupt();
  // A projection run or the removals of stale results have ended: a start
  // that waited for them goes on when nothing holds the folders any more.
  void busyEnded();
  // A listing of the projections folder, or the digests of a state,
  // arrived: a press or a start that waited for them goes on.
  void listed();
  // The worker's progress: the bar at the fraction's whole percent of the
  // step, the label from reconstructionProgressText; a new step text counts
  // as the next step.
  void showProgress(float value, float remaining, const QString& step);

  // The progress page is the run's while its worker goes or its start waits
  // for the folders to be free: the results page stays out of it.
  bool holdsProgressPage() const;

  // True from a start until the run's end has been handled or the start has failed.
  bool isRunning = false;

signals:
  // A run begins: its worker follows.
  void processing();
  // A run's worker, made and not yet started: what a test needs to hold the
  // run at a chosen point (connect to it directly).
  void workerCreated(ReconstructionWorker* worker);
  // A start refused, once its box has said `text`; finished() follows.
  void refused(const QString& text);
  // The engine ended, cancelled or with its result named after the sizes the
  // run was started with; the run is over once released() follows.
  void runEnded(bool cancelled, int sliceId, int sizeX, int sizeY, int sizeZ);
  // The engine failed with `message`; released(), finished() and the box follow.
  void runFailed(const QString& message);
  // The run's hold of the folders has gone: the progress page is free again.
  void released();
  // Idle again: after a refused or abandoned start, after each end of a run,
  // and once more as the worker's own end is forwarded.
  void finished();

private:
  bool interrupted_ = false;
  QWidget* tab_;
  QStackedWidget* stack_;
  QLabel* label_;
  QProgressBar* bar_;
  const World* world_ = nullptr;
  ProjectionFileState* projectionFiles_ = nullptr;
  RunState* runState_ = nullptr;
  const document::ProjectHistory* history_ = nullptr;
  std::function<bool()> unsaved_;
  // Said on the progress page while the run goes: the start saved the
  // user's unsaved changes.
  QString savedNote_;

  // What a start waits for: the removal of stale results or a run.
  void showWaitText();
  // The progress page, at 0 %, saying `text`.
  void showProgressPage(const QString& text);
  void launch(int sliceId);
  void endWait();
  // A refused start: the box, then idle and finished().
  void refuseStart(const QString& text);
  // True, with a box, while a projection run's chain holds the folders.
  bool refuseDuringRun();
  // Empty when the run can start, else what the box says: judged from the
  // listing of the projections folder, read off this thread. Without one,
  // what needs no listing (the folders, the volume's size): empty when the
  // start may wait for the listing.
  QString checkInputs(const ProjectionListing* listed);
  // Why the series in the projections folder, computed from another set-up
  // than the pages show, cannot be reconstructed with theirs (the
  // difference touches what the reconstruction reads): the box's text, from
  // the document's listing, before the project is saved; empty when it can,
  // or while the folder is being listed (checkInputs then says it); none
  // while the digests that tell it are being taken.
  std::optional<QString> refusalOverAnotherSetUp() const;
  // The undos or redos that bring back a set-up the listed series may be
  // reconstructed with (no step when none does); none while the digests of
  // a state are being taken.
  std::optional<document::HistoryReach> historyReach(const ProjectionListing& listed) const;
  // The listed series is judged against the set-up, and against the states
  // an undo or a redo brings back when the set-up's differs: no digest is
  // awaited.
  bool judged(const ProjectionListing& listed) const;
  // The listing of the World's projections folder when it is there and no
  // removal is emptying it; null while it is being read (it is asked for).
  const ProjectionListing* currentListing() const;
  // The start, holding the folders, waits for a listing read since it was
  // asked for (the folder may have changed since the last one); listed()
  // goes on with it.
  void waitForListing(int sliceId);
  // The same for the digests that judge the listed series, taken off this
  // thread (judged); listed() goes on.
  void waitForDigests(int sliceId);
  // The progress page's text, below the series reconstructed.
  void showProgressText(const QString& text);
  void onFinished(bool cancelled, int sliceId, int sizeX, int sizeY, int sizeZ);
  void onError(const QString& message);
  void askToReplace(const QStringList& files);
  // The worker of the run that ended, deleted once its handlers are done.
  void dropWorker();
  // Back to idle after a run: the folders let go, released() and finished() emitted.
  void endRun();

  QPointer<ReconstructionWorker> worker_;
  QPointer<QThread> workerThread_;
  // A start waits while the run state is busy; busyEnded goes on with it.
  bool waiting_ = false;
  bool waitingForListing_ = false;
  bool listingFresh_ = false;
  // A press waits for the set-up's digest before it refuses or saves.
  bool pressWaitsForDigest_ = false;
  int waitingSliceId_ = -1;
  // The folders, held from the start of a run to its end.
  RunState::RunMark mark_;
  // What checkInputs found to reconstruct: the projections with or without scatter.
  std::string inputSeries_;
  // The run's step under way and its number, from 1.
  QString currentStep_;
  int stepNumber_ = 0;
};
