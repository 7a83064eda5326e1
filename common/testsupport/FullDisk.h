#pragma once
// While it lives, no file of this process can grow beyond a few bytes, as on
// a full disk: writes past the limit come back short or fail with "File too
// large" instead of ending the process. Logging to files fails too, so hold a
// log capture over the same scope.

#include <sys/resource.h>

namespace kvr::test {

class FullDisk {
public:
  FullDisk();
  ~FullDisk();
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};

}  // namespace kvr::test
