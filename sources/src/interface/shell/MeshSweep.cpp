#include "interface/shell/MeshSweep.h"

#include "common/core/Log.h"

#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <string>
#include <utility>

namespace fs = boost::filesystem;

MeshSweep::MeshSweep(InUse inUse, QObject* parent) : QObject(parent), inUse_(std::move(inUse)) {
  connect(&watcher_, &QFutureWatcherBase::finished, this, &MeshSweep::finish);
}

MeshSweep::~MeshSweep() { watcher_.waitForFinished(); }

void MeshSweep::start(const fs::path& projectFolder) {
  std::optional<std::vector<fs::path>> inUse = inUse_(projectFolder);
  if (!inUse || std::exchange(busy_, true)) return;
  folder_ = projectFolder;
  looked_.clear();
  for (const fs::path& file : *inUse) looked_.insert(file.native());
  watcher_.setFuture(QtConcurrent::run([projectFolder, inUse = std::move(*inUse)] {
    try {
      return unusedmeshes::findUnused(projectFolder, {}, inUse);
    } catch (const std::exception& e) {
      return unusedmeshes::Found{{}, {std::string("No unused mesh is removed: ") + e.what()}};
    }
  }));
}

void MeshSweep::finish() {
  busy_ = false;
  const unusedmeshes::Found found = watcher_.result();
  // Every save and autosave sweeps again: what stays is said once.
  for (const std::string& note : found.kept)
    if (said_.insert(note).second) KVR_LOG(info) << note;
  // The pool thread compared every file in use then: only those in use since
  // are looked at here, each spelling normalised (no file is touched for the others).
  if (const std::optional<std::vector<fs::path>> inUse = inUse_(folder_)) {
    std::vector<fs::path> since;
    for (const fs::path& file : *inUse)
      if (!looked_.count(file.native())) since.push_back(file);
    unusedmeshes::remove(found.unused, since);
  }
  looked_.clear();
  emit ended();
}
