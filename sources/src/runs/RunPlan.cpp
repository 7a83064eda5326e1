#include "runs/RunPlan.h"

#include "common/core/UserMessage.h"
#include "common/image/MadeFrom.h"
#include "renderer/RenderNames.h"
#include "runs/ScatterMerge.h"
#include "runs/ScatterRun.h"
#include "runs/SeriesRecorder.h"
#include "world/ResultFiles.h"
#include "world/World.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <utility>

namespace runs {

RunPlan::RunPlan(ProjectFolders folders) : folders_(std::move(folders)), expected_(std::make_unique<Expectations>()) {}

void RunPlan::add(std::string file, PlannedKind kind) {
  file = kvr::normalPath(file);
  if (!expected_->byName.emplace(file, kvr::NameAtCommit::free()).second) return;
  names_.push_back({std::move(file), kind});
}

RunPlan RunPlan::ofAcquisition(const World& world, const std::string& projectionsFolder, bool scatterChain) {
  RunPlan plan(ProjectFolders::of(world, projectionsFolder));
  const ProjectFolder& folder = plan.folders_.projections;
  const SeriesNames series = seriesNames(world, folder.path);
  const std::pair<const std::vector<std::string>*, PlannedKind> lists[] = {
      {&series.projections, PlannedKind::Radiograph},
      {&series.references, PlannedKind::Reference},
      {&series.darks, PlannedKind::Dark}};
  for (const auto& [list, kind] : lists)
    for (const std::string& file : *list) plan.add(file, kind);
  // As many band images as the bands, at most: a band of no detected photon
  // is not written.
  const int bands = world.saveImageComponentsSeparately ? std::max(world.components, 0) : 0;
  const std::pair<const char*, std::size_t> banded[] = {{"proj_", series.projections.size()},
                                                        {"ref_", series.references.size()}};
  for (const auto& [prefix, count] : banded)
    for (std::size_t i = 0; i < count; ++i)
      for (int band = 0; band < bands; ++band)
        plan.add(componentImageName(folder.file(prefix), int(i), band, "tif"), PlannedKind::BandImage);
  plan.add(seriesRecordPath(folder.path), PlannedKind::SeriesRecord);
  if (scatterChain) {
    for (const int angle : sampledAngles(world.n, world.angularSubsampling))
      plan.add(folder.file(seriesFileName("MCS_scatter_filtered_", angle, ".tif")), PlannedKind::ScatterImage);
    for (int i = 0; i < world.n; ++i)
      plan.add(ScatterMerge::mergedName(folder.path, i, world.width, world.height), PlannedKind::MergedImage);
    plan.add(ScatterMerge::recordPath(folder.path, world.width, world.height), PlannedKind::MergeRecord);
  }
  return plan;
}

bool RunPlan::has(const std::string& file) const {
  const std::lock_guard<std::mutex> lock(expected_->mutex);
  return expected_->byName.count(kvr::normalPath(file)) > 0;
}

void RunPlan::expectHolding(const std::string& file, unsigned long long device, unsigned long long inode) {
  const std::lock_guard<std::mutex> lock(expected_->mutex);
  const auto it = expected_->byName.find(kvr::normalPath(file));
  if (it == expected_->byName.end()) return;
  it->second = kvr::NameAtCommit::holding(device, inode);
}

void RunPlan::committed(const std::string& file) {
  // What the name holds now is the run's own file: its next commit replaces that one.
  struct stat status {};
  if (::lstat(file.c_str(), &status) != 0) return;
  expectHolding(file, static_cast<unsigned long long>(status.st_dev), static_cast<unsigned long long>(status.st_ino));
}

void RunPlan::holdWhatIsThere() {
  for (const PlannedName& name : names_) committed(name.file);
}

std::optional<kvr::NameAtCommit> RunPlan::atCommit(const std::string& file) const {
  const std::lock_guard<std::mutex> lock(expected_->mutex);
  const auto it = expected_->byName.find(kvr::normalPath(file));
  if (it == expected_->byName.end()) return std::nullopt;
  return it->second;
}

namespace {

std::atomic<bool> offThePlanFails{false};

}  // namespace

void namesOffThePlanFail(bool fail) { offThePlanFails = fail; }

ScopedRunPlan::ScopedRunPlan(const RunPlan& plan)
    : scoped_([&plan](const boost::filesystem::path& target) -> std::optional<kvr::NameAtCommit> {
        std::optional<kvr::NameAtCommit> expected = plan.atCommit(target.string());
        if (!expected && offThePlanFails && plan.folders().projections.holds(target))
          throw std::logic_error("A run wrote " + kvr::excerpt(target.string()) +
                                 ", a name its plan of files does not list");
        return expected;
      }) {}

}  // namespace runs
