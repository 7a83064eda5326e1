#pragma once
// The record of a Monte Carlo tomography's scatter images ("MCS_scatter.key"
// in the projections folder, beside them): every "MCS_scatter_filtered_<i>.tif"
// the run wrote, as it wrote them, and what they were computed for: the Monte
// Carlo settings of the set-up the run had (setup::monteCarloDigest), the
// projections and the step of the sampled angles, the panel's width and
// height. Written once the images are whole; a run stopped or failed leaves
// none. The merge takes only scatter images such a record vouches for, and the
// Monte Carlo settings it records from it: the World given to the merge may
// no longer be the one the scatter was computed with.

#include "common/image/MadeFrom.h"

#include <string>
#include <vector>

class World;

namespace runs {

// The setting of the scatter images' and the merge's records that holds
// setup::monteCarloDigest; a merge record of an earlier version has none.
inline constexpr char kMonteCarloSetting[] = "monteCarlo";

// 0, s, 2s, ... below n, then n - 1 unless it is already the last; a step
// below 1 counts as 1.
std::vector<int> sampledAngles(int n, int step);

// "<folder>/MCS_scatter_filtered_0004.tif": the scatter image of angle 4.
std::string scatterImagePath(const std::string& folder, int angle);
// "<folder>/MCS_scatter.key".
std::string scatterRecordPath(const std::string& folder);

// What the record of the scatter images of a tomography of `world` says
// besides the images: its settings, the Monte Carlo digest among them.
kvr::MadeFrom scatterRecordOf(const World& world);

// The Monte Carlo settings (kMonteCarloSetting) of the scatter images in
// `folder` at the sampled angles of `projections` projections every `step`,
// of `width` x `height` pixels, as their record vouches for them: the record
// lists every one of them, each still the file it lists, and was made for
// those projections, angles and size. Otherwise std::runtime_error naming the
// record and what does not match (no record, another size, an image missing
// or changed) and saying to run the simulation again.
std::string vouchedMonteCarlo(const std::string& folder, int projections, int step, int width, int height);

}  // namespace runs
