#pragma once
// The reconstruction of a volume, or of one slice of it, from the stored
// radiographs on a worker thread. The worker reconstructs its own copy of the
// World, so the user may go on editing during the run; the engine is set up
// inside start(), on the worker's thread.
//
// Ends with finished(cancelled) when the run returned, cancelled (no result
// written) or not, or with error(message) alone when it failed (an input that
// cannot be read, a set-up the engine refuses). cancel() is called directly from the GUI thread
// while start() is busy.

#include <QObject>
#include <QString>
#include <QStringList>

#include "common/core/RunControl.h"
#include "interface/workers/WorkerThread.h"
#include "runs/ReconstructionSetup.h"
#include "world/World.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class ReconstructionWorker : public QObject, public workers::LoggedError {
  Q_OBJECT

public:
  static constexpr bool endsWithError = true;
  static constexpr bool deletesItself = false;

  // sliceId -1: the whole volume; else that slice of it.
  ReconstructionWorker(World world, int sliceId, QObject* parent = nullptr);
  ~ReconstructionWorker() override;

  // What the tab checks on its own thread before it starts a run: creates
  // the output folder and lists the images. Throws
  // runs::ReconstructionSetupError with the reason the run cannot start.
  static runs::ReconstructionImages prepare(const World& world);
  // The folder the results are written to, below the project folder when
  // the World's is relative.
  static std::string outputFolder(const World& world);

signals:
  // The run found files no record vouches for at names it writes (`files`,
  // their paths) and waits, writing nothing, until answerReplace is called
  // or the run is cancelled (which answers no).
  void replaceAsked(QStringList files);
  void error(QString message);
  void finished(bool bCancelled);
  // From the worker's thread and the engine's computing threads: fraction of
  // the step (0 .. 1), remaining seconds or -1 when a step begins, the step.
  void progress(float value, float remaining, QString step);

public:
  // From any thread: the answer to replaceAsked, true to write over them.
  void answerReplace(bool yes);
  // From any thread: nobody will answer a question from now on (the owner
  // is gone); one asked meanwhile or later is answered no.
  void stopAsking();

public slots:
  void cancel();
  void start();

private:
  bool askToReplace(const std::vector<std::string>& files);

  World world_;
  int sliceId_;
  RunControl control_;
  std::mutex answerMutex_;
  std::condition_variable answered_;
  std::optional<bool> answer_;
  bool noOneAsks_ = false;
};
