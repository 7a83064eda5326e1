#pragma once
// The mesh copies of the scene editor's hand-overs, held until the test lets
// them go (a minute at most); the real copy then runs.

#include "interface/testing/EventWait.h"
#include "interface/testing/Gate.h"
#include "interface/worldWidget/ProjectMeshFiles.h"

#include <boost/filesystem/path.hpp>

#include <atomic>
#include <chrono>

namespace kvr::test {

class HeldCopies {
public:
  HeldCopies()
      : replacement_([this](const boost::filesystem::path& given, const boost::filesystem::path& folder, bool copy) {
          gate_.waitFor(std::chrono::milliseconds(kPatientMs));
          const boost::filesystem::path key = projectMeshKey(given, folder, copy);
          ++done_;
          return key;
        }) {}
  ~HeldCopies() { release(); }
  void release() { gate_.open(); }
  int done() const { return done_; }

private:
  Gate gate_;
  std::atomic<int> done_{0};
  ScopedMeshKeyFunction replacement_;
};

}  // namespace kvr::test
