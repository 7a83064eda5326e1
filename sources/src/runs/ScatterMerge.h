#pragma once
// The merge of the Monte Carlo scatter into the analytical projections of an
// acquisition: projection i ("proj_%04d.tif" in the projections folder) plus
// the filtered scatter of its angle, interpolated linearly between the two
// neighbouring sampled angles ("MCS_scatter_filtered_%04d.tif" at 0, s, 2s, ...
// and n - 1), written beside it as raw float32 "proj_%04d<W>x<H>x1.raw".
//
// Every read and write is checked: a projection or scatter image that cannot
// be read, is not float32 or differs in size, or a file that cannot be
// written, stops the merge with an exception naming the file. Each raw file
// appears complete or not at all; those merged before a failure stay. A
// cancel skips the projections not begun.
//
// Only scatter images that their record (ScatterRecord.h) vouches for are
// merged: every one of the sampled angles, each still the file the Monte
// Carlo run wrote, of the projections' size; otherwise the merge stops before
// it writes anything, naming the record. Its own record
// ("scatterMerge_<W>x<H>.key") names the projections and scatter images read
// and the merged images written, and keeps the Monte Carlo settings the
// scatter images' record says they were computed with: merged images of other
// settings are told so, as a series of another set-up is.

#include "common/core/RunControl.h"
#include "common/image/MadeFrom.h"
#include "runs/ScatterRecord.h"

#include <memory>
#include <string>
#include <vector>

class World;

namespace runs {

class RunPlan;

class ScatterMerge {
public:
  // Copies what it needs of the World; the control must outlive the run.
  ScatterMerge(const World& world, RunControl& control);

  // The plan of the full run this merge ends: its commits are held to it
  // (ScopedRunPlan). Before run().
  void setPlan(std::shared_ptr<RunPlan> plan) { runPlan_ = std::move(plan); }

  void run();
  // The merged images run() wrote, as it wrote them, however it ended: what
  // a stopped or failed run removes (writtenByTheRun).
  const std::vector<kvr::FileIdentity>& written() const { return written_; }

  // "<folder>/proj_0003512x256x1.raw" for index 3 of a 512 x 256 image.
  static std::string mergedName(const std::string& folder, int index, int width, int height);
  // "<folder>/scatterMerge_512x256.key": the record of the merge of 512 x 256 images.
  static std::string recordPath(const std::string& folder, int width, int height);

private:
  std::string folder_;
  int count_;
  int step_;
  int threads_;
  RunControl& control_;
  std::vector<kvr::FileIdentity> written_;
  std::shared_ptr<RunPlan> runPlan_;
};

}  // namespace runs
