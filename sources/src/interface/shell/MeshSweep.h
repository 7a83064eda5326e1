#pragma once
// The sweep of unused meshes after a save, beside the window: the project files
// beside the project and the data folder are read on a pool thread, and the
// files found unused come back to the window's thread, where the meshes in
// use are looked at again just before the removal, so that a mesh added
// while the pool thread read stays. The window's thread gathers the distinct
// mesh keys alone; the pool thread normalises them (links, ".."). One sweep at a time: a save during one
// sweeps nothing more (the next save does).

#include "interface/shell/UnusedMeshes.h"

#include <QFutureWatcher>
#include <QObject>

#include <boost/filesystem/path.hpp>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

class MeshSweep : public QObject {
  Q_OBJECT

public:
  // The mesh files in use now by the project of that folder, as the window
  // holds them; none when it is not the open project's folder any more (it
  // closed, or Save as moved on): then nothing of the folder is removed.
  // Called on the window's thread.
  using InUse = std::function<std::optional<std::vector<boost::filesystem::path>>(const boost::filesystem::path&)>;
  MeshSweep(InUse inUse, QObject* parent);
  // Waits for the pool thread's reads (bounded) to end: no sweep outlives its
  // window, and nothing is removed after it went.
  ~MeshSweep() override;

  // Sweeps "<projectFolder>/data" unless a sweep is under way. Called once
  // a save's file has taken its name: every project file beside is read, the
  // one just written among them.
  void start(const boost::filesystem::path& projectFolder);
  bool running() const { return busy_; }

signals:
  // A sweep ended, its removals done.
  void ended();

private:
  void finish();

  InUse inUse_;
  QFutureWatcher<unusedmeshes::Found> watcher_;
  boost::filesystem::path folder_;
  // The files in use that the pool thread compares, as spelled.
  std::unordered_set<std::string> looked_;
  // From the start to the end of the window thread's step: the watcher's own
  // state turns before its end arrives, and a new future set meanwhile would
  // drop that end.
  bool busy_ = false;
  // What the log was told stays, and why: said once while the window lives.
  std::set<std::string> said_;
};
