#include "interface/shell/MeshSweep.h"

#include "common/core/Log.h"

#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <utility>

namespace fs = boost::filesystem;

MeshSweep::MeshSweep(InUse inUse, QObject* parent) : QObject(parent), inUse_(std::move(inUse)) {
  connect(&watcher_, &QFutureWatcherBase::finished, this, &MeshSweep::finish);
}

MeshSweep::~MeshSweep() { watcher_.waitForFinished(); }

void MeshSweep::start(const fs::path& projectFolder, const fs::path& replaced) {
  std::optional<std::vector<fs::path>> inUse = inUse_(projectFolder);
  if (!inUse || std::exchange(busy_, true)) return;
  folder_ = projectFolder;
  watcher_.setFuture(QtConcurrent::run([projectFolder, replaced, inUse = std::move(*inUse)] {
    try {
      return unusedmeshes::findUnused(projectFolder, replaced, inUse);
    } catch (const std::exception& e) {
      KVR_LOG(warning) << "No unused mesh is removed: " << e.what();
      return std::vector<unusedmeshes::Listed>();
    }
  }));
}

void MeshSweep::finish() {
  busy_ = false;
  if (const std::optional<std::vector<fs::path>> inUse = inUse_(folder_))
    unusedmeshes::remove(watcher_.result(), *inUse);
  emit ended();
}
