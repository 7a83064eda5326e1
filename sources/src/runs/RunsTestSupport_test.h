#pragma once
// Set-ups of the runs' tests: small Worlds with a line source and a sphere,
// their project folders, and a cancel made from another thread.

#include "renderer/RendererTestSupport_test.h"
#include "common/core/RunControl.h"
#include "common/image/MadeFrom.h"
#include "runs/RunPlan.h"
#include "runs/ScatterMerge.h"
#include "common/testsupport/TempDir.h"
#include "world/World.h"

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace runs::test {

// The renderer tests' 20 keV line-source World (one band, no noise, no PSF,
// no phase) with its folders in `project`: projections and reconstruction
// below it.
inline World projectWorld(int size, bool cone, const kvr::test::TempDir& project) {
  render::test::loadElements();
  World world = render::test::lineSourceWorld(size, cone, project.path().string());
  world.projectionsDirectory = project.file("projections");
  world.reconstructionDirectory = project.file("reconstruction");
  world.setNcpu(2, false);
  world.setGPUids({}, false);
  return world;
}

// projectWorld of 8 x 8 pixels, a cone beam, and a series of four
// projections with a reference and a dark image.
inline World fourProjectionWorld(const kvr::test::TempDir& project) {
  World world = projectWorld(8, true, project);
  world.n = 4;
  world.Nrefs = 1;
  world.Ndarks = 1;
  return world;
}

// A sphere of `formula` centred at the origin, radius in millimetres.
inline SampleComponent sphereOf(const std::string& formula, double density, float radiusMm, int rings = 32,
                                int segments = 64) {
  SampleComponent component =
      raster::test::makeComponent(raster::test::makeSphere(glm::vec3(0.0f), radiusMm, rings, segments), density);
  component.objectSample.setMaterialFormula(formula);
  return component;
}

// The record a whole merge writes, for merged images a test wrote itself:
// made from the projections "proj_%04d.tif" 0 .. n - 1 of the folder as they are now.
// Their kind is spelled as the records on disk keep it, not taken from the
// program's constant: a word changed there would leave those records unread.
inline void recordMerge(const std::string& folder, int n, int width, int height) {
  kvr::MadeFrom made;
  for (int i = 0; i < n; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/proj_%04d.tif", i);
    made.input("radiographs", folder + name);
  }
  for (int i = 0; i < n; ++i) made.output(runs::ScatterMerge::mergedName(folder, i, width, height));
  kvr::writeRecord(runs::ScatterMerge::recordPath(folder, width, height), made);
}

// The plan of a full run of `world` into its projections folder with its
// scatter chain: what a Monte Carlo tomography runs on.
inline std::shared_ptr<RunPlan> scatterChainPlan(const World& world) {
  return std::make_shared<RunPlan>(RunPlan::ofAcquisition(world, world.projectionsDirectory, true));
}

// Cancels a RunControl from a thread of its own at the first progress report
// that `when` accepts, and holds the reporting thread until the cancel is
// made: the run goes on only once it is cancelled, as it would when the GUI
// thread cancels at that moment. Records every report.
class CancelFromAnotherThread {
public:
  CancelFromAnotherThread(RunControl& control, std::function<bool(const RunProgress&)> when)
      : control_(control), when_(std::move(when)) {
    canceller_ = std::thread([this] {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return reached_ || stop_; });
      if (!reached_) return;
      control_.cancel();
      cancelled_ = true;
      changed_.notify_all();
    });
    control_.setProgressCallback([this](const RunProgress& p) {
      std::unique_lock<std::mutex> lock(mutex_);
      reports_.push_back(p);
      if (reached_ || !when_(p)) return;
      reached_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return cancelled_; });
    });
  }
  ~CancelFromAnotherThread() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    canceller_.join();
    control_.setProgressCallback({});
  }

  bool cancelled() {
    std::lock_guard<std::mutex> lock(mutex_);
    return cancelled_;
  }
  // Reports of a unit finished in a step whose text begins with `step`.
  int unitsDone(const std::string& step) {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const RunProgress& p : reports_) n += p.step.rfind(step, 0) == 0 && p.fraction > 0.0;
    return n;
  }

private:
  RunControl& control_;
  std::function<bool(const RunProgress&)> when_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool reached_ = false, cancelled_ = false, stop_ = false;
  std::vector<RunProgress> reports_;
  std::thread canceller_;
};

}  // namespace runs::test
