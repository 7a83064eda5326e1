#pragma once
// Reads a project file into a World off the GUI thread. The main window moves
// the worker to a thread of its own, starts it through the thread's started
// signal and shows its loading dialog until the thread ends. The loaded World
// comes back by value through the queued finished signal; the window's own
// World is never touched here.
//
// Outcomes, exactly one per run: finished(World), error(message) or
// canceled(). A cancel request counts while the file is read (between the
// reader's steps, objects and meshes), once it has been read into the World,
// while its spectrum is computed and once it has been; a later request has
// no effect.

#include <QFileInfo>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

#include "common/core/RunControl.h"
#include "common/core/ScopedReplacement.h"
#include "renderer/spectrum/Spectrum.h"
#include "world/World.h"

namespace loadworld {

// The two points where a cancel request counts.
enum Checkpoint { FileRead = 1, SpectrumComputed = 2 };

// Called on the worker's thread just before each cancel check: tests hold the
// worker there to cancel at a known point. Install it before the thread starts.
using CheckpointHook = std::function<void(Checkpoint)>;
// The hook in use; empty unless a test installed one.
CheckpointHook& checkpointHook();

using ScopedCheckpointHook = kvr::ScopedReplacement<CheckpointHook, checkpointHook>;

}  // namespace loadworld

class LoadWorldWorker : public QObject {
  Q_OBJECT

public:
  // The project file, the resources folder and the project folder the World
  // gets (the window's own values at the time of the call). Registers "World"
  // for queued signals.
  LoadWorldWorker(QFileInfo projectFile, QString resourcesDirectory, QString projectDirectory);
  ~LoadWorldWorker() override;

  // The spectrum of the World finished() handed over, computed on the way:
  // the window's figures take it instead of computing it again. Read once
  // the worker's thread has ended.
  const std::optional<Spectrum>& spectrum() const { return spectrum_; }

signals:
  void finished(World world);
  void error(QString errorMessage);
  void canceled();
  // The step under way (value and remaining time unknown, -1): reading the
  // file with its meshes, then computing the spectrum.
  void progress(float value, float remaining, QString stepName);

public slots:
  // Runs once, on the worker's thread. No exception leaves it.
  void start();
  // Safe from any thread.
  void cancel();

private:
  // The World read from the file, or nothing when the file is empty (the
  // error has been emitted). Throws for every other failure.
  std::optional<World> readWorld();
  // True when a cancel request has been honoured (canceled() emitted).
  bool cancelHonoured(loadworld::Checkpoint checkpoint);
  // Computes the set-up's spectrum once, looking at the cancel request as
  // it goes; throws, naming the file and the values that stop it, when it
  // cannot be had. Nothing once cancelled.
  std::optional<Spectrum> computeSpectrum(const World& world) const;

  QFileInfo projectFile;
  QString resourcesDirectory;
  QString projectDirectory;
  // Written by the GUI thread, read by the worker's.
  std::atomic<bool> cancelRequested{false};
  // The same request, as the spectrum's computation looks at it.
  RunControl control_;
  std::optional<Spectrum> spectrum_;
};
