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

#include <map>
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

// The record of a tomography's scatter images as its run writes them, one
// image at a time (on one thread at a time). At every instant it vouches
// for what each of the run's names holds: an image written whole is listed
// before it takes its name, beside the run's earlier image that the name
// holds until then, so that whichever the name holds is the run's.
class ScatterRecorder {
public:
  ScatterRecorder(const std::string& folder, const World& world);

  // Before the first image: the record of none yet, not whole. Throws what
  // writeRecord throws, naming the record.
  void begin();
  // The image `coming` (FileIdentity::comingTo), written whole, is about to
  // take its name: the record lists it beside what the run wrote there last.
  void coming(const kvr::FileIdentity& coming);
  // It has taken its name: the record lists it alone there, as
  // FileIdentity::renamed gives it, which is returned.
  kvr::FileIdentity took(const kvr::FileIdentity& coming);
  // Every image is written: the record says the series is whole.
  void whole();

  const std::string& path() const { return record_; }

private:
  void write(const kvr::FileIdentity* coming, bool whole) const;

  std::string record_;
  kvr::MadeFrom settings_;
  // The run's images by name, as each was last written.
  std::map<std::string, kvr::FileIdentity> images_;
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
