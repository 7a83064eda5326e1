#include "AbruptEnd.h"

#include <unistd.h>

#include <mutex>
#include <set>
#include <utility>

namespace kvr {

namespace {

struct Listed {
  std::mutex mutex;
  std::multiset<std::string> paths;
};

// Never destroyed: a thread may list or delist a file while the process
// exits.
Listed& listed() {
  static Listed* list = new Listed;
  return *list;
}

}  // namespace

RemovedOnAbruptEnd::RemovedOnAbruptEnd(std::string path) : path_(std::move(path)) {
  Listed& l = listed();
  const std::lock_guard<std::mutex> lock(l.mutex);
  l.paths.insert(path_);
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
  l.mutex.lock();
  int removed = 0;
  for (const std::string& path : l.paths) removed += ::unlink(path.c_str()) == 0 ? 1 : 0;
  return removed;
}

}  // namespace kvr
