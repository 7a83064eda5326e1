#include "AbruptEnd.h"
#include "RegularFile.h"

#include <unistd.h>

#include <map>
#include <mutex>
#include <utility>

namespace kvr {

namespace {

// The device and inode numbers of the file made at a path.
struct Made {
  unsigned long long device = 0;
  unsigned long long inode = 0;
};

struct Listed {
  std::mutex mutex;
  std::multimap<std::string, Made> paths;
};

// Never destroyed: a thread may list or delist a file while the process
// exits.
Listed& listed() {
  static Listed* list = new Listed;
  return *list;
}

// Set on the thread that holds the list for good.
thread_local bool t_holding = false;

void list(const std::string& path, Made made) {
  Listed& l = listed();
  const std::lock_guard<std::mutex> lock(l.mutex);
  l.paths.emplace(path, made);
}

bool stillMade(const std::string& path, const Made& made) {
  return nameIsFile(path.c_str(), made.device, made.inode);
}

}  // namespace

RemovedOnAbruptEnd::RemovedOnAbruptEnd(std::string path, unsigned long long device, unsigned long long inode)
    : path_(std::move(path)) {
  list(path_, Made{device, inode});
}

RemovedOnAbruptEnd::~RemovedOnAbruptEnd() {
  Listed& l = listed();
  const std::lock_guard<std::mutex> lock(l.mutex);
  const auto found = l.paths.find(path_);
  if (found != l.paths.end()) l.paths.erase(found);
}

int removeFilesOnAbruptEnd() noexcept {
  Listed& l = listed();
  // Held for good: the process ends right after.
  if (!t_holding) l.mutex.lock();
  t_holding = true;
  int removed = 0;
  for (const auto& [path, made] : l.paths)
    if (stillMade(path, made)) removed += ::unlink(path.c_str()) == 0 ? 1 : 0;
  return removed;
}

bool holdListIfEmpty() noexcept {
  if (t_holding) return true;
  Listed& l = listed();
  l.mutex.lock();
  if (!l.paths.empty()) {
    l.mutex.unlock();
    return false;
  }
  t_holding = true;
  return true;
}

}  // namespace kvr
