#pragma once
// The record of a Monte Carlo tomography's scatter images ("MCS_scatter.key"
// in the projections folder, beside them): every "MCS_scatter_filtered_<i>.tif"
// the run wrote, as it wrote them, and what they were computed for: the Monte
// Carlo settings of the set-up the run had (setup::monteCarloDigest), the
// projections and the step of the sampled angles, the panel's width and
// height, and whether the series is whole (kWholeSetting). Written before
// the first image and again around each image's commit (ScatterRecorder), so
// that a run stopped, failed or killed at any moment leaves a record that
// vouches for every image it left, saying the series is not whole: the next
// run replaces them unasked. The merge takes only scatter images of a whole
// series such a record vouches for, and the Monte Carlo settings it records
// from it: the World given to the merge may no longer be the one the scatter
// was computed with.

#include "common/image/MadeFrom.h"
#include "runs/RecordAhead.h"

#include <string>
#include <vector>

class World;

namespace runs {

// The setting of the scatter images' and the merge's records that holds
// setup::monteCarloDigest; a merge record of an earlier version has none.
inline constexpr char kMonteCarloSetting[] = "monteCarlo";
// The setting of the scatter images' record that says whether every sampled
// angle's image is written: "yes" once they all are, "no" while the run
// writes them (and so after a stop, a failure or a kill). A record of an
// earlier version has none: it was written once the images were whole.
inline constexpr char kWholeSetting[] = "complete";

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

// The record of a tomography's scatter images as its run writes them
// (RecordAhead): written before the first image and around each image's
// commit, the series not whole until whole() says it is.
class ScatterRecorder : public RecordAhead {
public:
  ScatterRecorder(const std::string& folder, const World& world);

  // Before the first image: the record of none yet. Throws what
  // writeRecord throws, naming the record.
  void begin() { write(); }
  // Every image is written: the record says the series is whole.
  void whole();
};

// The Monte Carlo settings (kMonteCarloSetting) of the scatter images in
// `folder` at the sampled angles of `projections` projections every `step`,
// of `width` x `height` pixels, as their record vouches for them: the record
// lists every one of them, each still the file it lists, and was made for
// those projections, angles and size, and says the series is whole.
// Otherwise std::runtime_error naming the record and what does not match (no
// record, a series its run did not finish, another size, an image missing or
// changed) and saying to run the simulation again.
std::string vouchedMonteCarlo(const std::string& folder, int projections, int step, int width, int height);

}  // namespace runs
