#include "runs/ScatterMerge.h"

#include "common/core/Errors.h"
#include "common/core/FinitePixels.h"
#include "common/core/UserMessage.h"
#include "common/image/ImageFileUtils.h"
#include "world/ResultFiles.h"
#include "world/World.h"
#include "runs/RunFiles.h"
#include "common/image/AtomicFile.h"
#include "common/image/InputKinds.h"
#include "common/image/MadeFrom.h"
#include "runs/RunPlan.h"
#include "runs/StepProgress.h"

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

namespace runs {

namespace {

std::string numbered(const std::string& folder, const char* stem, int index) {
  return folder + "/" + seriesFileName(stem, index, "");
}

// A float32 image of one slice, read and checked; the message names the file.
// Held to the size expected before its pixels are allocated.
MemoryImagePtr readFloatImage(const std::string& path, const char* what, const ExpectedImageSize& expected = {}) {
  MemoryImagePtr image;
  try {
    image = readFromTiffFile(path, expected);
  } catch (const std::exception& e) {
    KVR_THROW(std::runtime_error, std::string("Cannot read the ") + what + " " + kvr::excerpt(path) + ": " + e.what());
  }
  if (!image || image->type != ImageDataType::Float32 || image->sizeZ != 1)
    KVR_THROW(std::runtime_error,
              std::string("The ") + what + " " + kvr::excerpt(path) + " is not a float32 image of one slice");
  return image;
}

// A sampled scatter image kept while its file name stays the same: each one
// is read about twice per run, not once per projection.
struct ScatterSlot {
  std::string path;
  MemoryImagePtr image;

  const float* load(const std::string& wanted, const MemoryImage& projection, const std::string& projectionPath) {
    if (wanted != path) {
      image.reset();
      path.clear();
      image = readFloatImage(
          wanted, "scatter image",
          {projection.sizeX, projection.sizeY, true, "the size of the projection " + kvr::excerpt(projectionPath)});
      path = wanted;
    }
    return image->rowPtr<float>(0, 0);
  }
};

}  // namespace

ScatterMerge::ScatterMerge(const World& world, RunControl& control)
    : folder_(world.projectionsDirectory),
      count_(world.n),
      step_(std::max(1, world.angularSubsampling)),
      threads_(world.getNcpu()),
      control_(control) {}

std::string ScatterMerge::mergedName(const std::string& folder, int index, int width, int height) {
  return numbered(folder, "proj_", index) + std::to_string(width) + "x" + std::to_string(height) + "x1.raw";
}

std::string ScatterMerge::recordPath(const std::string& folder, int width, int height) {
  return folder + "/scatterMerge_" + std::to_string(width) + "x" + std::to_string(height) + ".key";
}

namespace {

struct MergeInput {
  std::string path;
  std::string nonFinite;  // kvr::nonFinitePixels of the file's values
};

// A last guard, as for every image of a run: no merged image of NaN or
// infinity is written. Its cause is the first input that holds such values,
// or else the sum itself, beyond single precision.
void refuseNonFinite(const std::string& merged, const float* values, std::size_t count, std::size_t width,
                     const std::vector<MergeInput>& inputs) {
  const std::string bad = kvr::nonFinitePixels(values, count, width);
  if (bad.empty()) return;
  std::string cause = "the sum of the projection and its scatter is beyond what single precision holds";
  for (const MergeInput& input : inputs)
    if (!input.nonFinite.empty()) {
      cause = kvr::excerpt(input.path) + " holds them: " + input.nonFinite;
      break;
    }
  KVR_THROW(std::runtime_error, "ScatterMerge: image " + kvr::excerpt(merged) + " was not written: " + bad + "; " +
                                    cause + ".");
}

}  // namespace

void ScatterMerge::run() {
  const std::optional<ScopedRunPlan> planned =
      runPlan_ ? std::optional<ScopedRunPlan>(std::in_place, *runPlan_) : std::nullopt;
  StepProgress progress(control_);
  progress.start(count_, "Adding scatter component to projections");
  ScatterSlot lowerSlot, upperSlot;
  // What the merged images are made from, each file as it was read.
  kvr::MadeFrom sources;
  sources.setting("projections", count_).setting("angularSubsampling", step_);
  std::set<std::string> scatterRead;
  const auto scatter = [&](ScatterSlot& slot, int index, const MemoryImage& projection, const std::string& from) {
    const std::string path = scatterImagePath(folder_, index);
    if (scatterRead.insert(path).second) sources.input(kvr::inputs::kScatterImages, path);
    return slot.load(path, projection, from);
  };
  std::string record;
  // The series' images share the first one's size.
  ExpectedImageSize seriesSize;
  for (int i = 0; i < count_; ++i) {
    if (control_.isCancelled()) return;
    const std::string projectionPath = numbered(folder_, "proj_", i) + ".tif";
    sources.input(kvr::inputs::kRadiographs, projectionPath);
    const MemoryImagePtr projection = readFloatImage(projectionPath, "projection", seriesSize);
    // Gone before the first merged image changes: a record never stands beside images it does not describe.
    if (record.empty()) {
      seriesSize = {projection->sizeX, projection->sizeY, true, "the size of " + kvr::excerpt(projectionPath)};
      const int width = int(projection->sizeX), height = int(projection->sizeY);
      sources.setting(kMonteCarloSetting, vouchedMonteCarlo(folder_, count_, step_, width, height));
      record = recordPath(folder_, width, height);
      removeRecordBeforeWrites(runPlan_.get(), record, "ScatterMerge");
    }
    const int lower = (i / step_) * step_;
    const int upper = std::min(count_ - 1, lower + step_);
    const float* low = scatter(lowerSlot, lower, *projection, projectionPath);
    const float* high = low;
    if (lower != upper && i != lower) high = scatter(upperSlot, upper, *projection, projectionPath);
    // Weights of the lower and upper scatter images.
    double wLow = 1.0, wHigh = 0.0;
    if (lower != upper && i != lower) {
      if (i == upper) {
        wLow = 0.0;
        wHigh = 1.0;
      } else {
        wLow = double(upper - i) / double(upper - lower);
        wHigh = double(i - lower) / double(upper - lower);
      }
    }
    float* p = projection->rowPtr<float>(0, 0);
    const std::int64_t pixels = std::int64_t(projection->sizeX * projection->sizeY);
    // Told before the sum takes the projection's place.
    const std::string projectionBad = kvr::nonFinitePixels(p, std::size_t(pixels), std::size_t(projection->sizeX));
#pragma omp parallel for schedule(static) num_threads(threads_)
    for (std::int64_t k = 0; k < pixels; ++k) p[k] = float(double(p[k]) + double(low[k]) * wLow + double(high[k]) * wHigh);
    const std::string merged = mergedName(folder_, i, int(projection->sizeX), int(projection->sizeY));
    refuseNonFinite(merged, p, std::size_t(pixels), std::size_t(projection->sizeX),
                    {{projectionPath, projectionBad},
                     {scatterImagePath(folder_, lower),
                      kvr::nonFinitePixels(low, std::size_t(pixels), std::size_t(projection->sizeX))},
                     {scatterImagePath(folder_, upper),
                      kvr::nonFinitePixels(high, std::size_t(pixels), std::size_t(projection->sizeX))}});
    kvr::writeBytesAtomically(merged, "ScatterMerge", p, size_t(pixels) * sizeof(float), kvr::LinkAtTarget::replace);
    sources.output(merged);
    written_.push_back(sources.outputs().back());
    progress.unitDone(i);
  }
  if (!record.empty() && !control_.isCancelled()) kvr::writeRecord(record, sources);
}

}  // namespace runs
