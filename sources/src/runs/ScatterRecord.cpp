/*
 * Builds and checks the record that ties a folder's scatter images to the run that computed them.
 * Writer and checker both go through scatterSettings, so they describe a series with the same
 * keys. A ScatterRecorder starts out marked unfinished until whole() rewrites the record;
 * vouchedMonteCarlo rebuilds the expected description from its arguments, compares it with the
 * record and returns the stored digest.
 */
#include "runs/ScatterRecord.h"

#include "common/core/Errors.h"
#include "common/core/UserMessage.h"
#include "world/ResultFiles.h"
#include "world/SetUpLooks.h"
#include "world/World.h"

#include <algorithm>
#include <optional>

namespace runs {

namespace {

// What tells the scatter images of one run from another's besides the Monte
// Carlo settings: which angles were sampled, and the images' size.
kvr::MadeFrom scatterSettings(int projections, int step, int width, int height) {
  kvr::MadeFrom made;
  // The step is clamped as in sampledAngles, so steps 0 and 1, which sample the same angles, give
  // equal settings.
  made.setting("projections", projections)
      .setting("angularSubsampling", std::max(1, step))
      .setting("width", width)
      .setting("height", height);
  return made;
}

}  // namespace

std::vector<int> sampledAngles(int n, int step) {
  step = std::max(step, 1);
  std::vector<int> angles;
  for (int p = 0; p < n; p += step) angles.push_back(p);
  // With n = 10 and step 4 the loop gives 0, 4, 8 and this adds 9; with n = 9 it already ends on
  // 8. Testing n > 0 first keeps back() off an empty vector.
  if (n > 0 && angles.back() != n - 1) angles.push_back(n - 1);
  return angles;
}

std::string scatterImagePath(const std::string& folder, int angle) {
  return folder + "/" + seriesFileName("MCS_scatter_filtered_", angle, ".tif");
}

std::string scatterRecordPath(const std::string& folder) { return folder + "/MCS_scatter.key"; }

kvr::MadeFrom scatterRecordOf(const World& world) {
  kvr::MadeFrom made = scatterSettings(world.n, world.angularSubsampling, world.width, world.height);
  made.setting(kMonteCarloSetting, setup::monteCarloDigest(world));
  return made;
}

ScatterRecorder::ScatterRecorder(const std::string& folder, const World& world)
    : RecordAhead(scatterRecordPath(folder), scatterRecordOf(world)) {
  // Set here so that begin() already writes it: vouchedMonteCarlo lets a record without this
  // setting pass as whole.
  setting(kWholeSetting, "no");
}

void ScatterRecorder::whole() {
  setting(kWholeSetting, "yes");
  write();
}

std::string vouchedMonteCarlo(const std::string& folder, int projections, int step, int width, int height) {
  const std::string record = scatterRecordPath(folder);
  // The Monte Carlo digest is left out, so a change of those settings alone is no mismatch.
  kvr::MadeFrom now = scatterSettings(projections, step, width, height);
  for (const int angle : sampledAngles(projections, step)) now.output(scatterImagePath(folder, angle));
  const kvr::RecordCheck check = kvr::checkRecord(record, now);
  const std::string head = "The scatter images in " + kvr::excerpt(folder) + " are not merged: ";
  const std::string tail = ". Run the simulation with scatter again.";
  if (check.why == kvr::RecordCheck::Why::NoRecord)
    KVR_THROW(std::runtime_error, head + "no record vouches for them (" + kvr::excerpt(record) +
                                      " is missing): they are not those of a whole Monte Carlo run" + tail);
  const std::optional<kvr::MadeFrom> made = kvr::readRecord(record);
  const std::optional<std::string> whole = made ? made->settingValue(kWholeSetting) : std::nullopt;
  // Tested before the general mismatch, so an unfinished series is reported as such even when
  // images are missing too.
  if (whole && *whole != "yes")
    KVR_THROW(std::runtime_error, head + "their record " + kvr::excerpt(record) +
                                      " says the Monte Carlo run that wrote them did not finish (stopped, failed or "
                                      "killed): they are not those of a whole Monte Carlo run" + tail);
  if (!check)
    KVR_THROW(std::runtime_error, head + "their record " + kvr::excerpt(record) + " does not vouch for them, " +
                                      check.reason + tail);
  const std::optional<std::string> monteCarlo = made ? made->settingValue(kMonteCarloSetting) : std::nullopt;
  if (!monteCarlo)
    KVR_THROW(std::runtime_error, head + "their record " + kvr::excerpt(record) +
                                      " does not say which Monte Carlo settings they were computed with" + tail);
  return *monteCarlo;
}

}  // namespace runs
