#pragma once
// The renderer's run of one World: the projections, reference images and dark
// images of an acquisition into a folder, or whatever the World asks for
// under a file-name prefix (a one-projection World gives the preview of its
// render mode). The caller's RunControl cancels it and receives its progress:
// step 0 projections, 1 reference images, 2 dark images, the remaining time
// counted over every image of the run.
//
// A cancelled run returns normally and leaves the images already written;
// a failure is an exception whose message says what failed.

#include "common/core/RunControl.h"
#include "common/image/MadeFrom.h"
#include "renderer/spectrum/Spectrum.h"
#include "world/SetUpLooks.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class World;

namespace runs {

class RunPlan;
class SeriesRecorder;

class RenderRun {
public:
  // Both must outlive the run; the World must not change during it.
  RenderRun(World& world, RunControl& control);
  ~RenderRun();

  void setImageFormat(const std::string& format) { format_ = format; }
  // The program the series record names as the writer ("Pelorix_cmd").
  void setProgram(const std::string& program) { program_ = program; }
  // Whether acquire first removes what the series it replaces made stale
  // (removeStaleBeforeANewSeries, its record replacing the old series' one
  // before any image goes), asking nobody: a run that would write over a
  // file no record vouches for is refused (RunRefused) before it writes
  // anything. The desktop program clears the folder itself, once the user
  // has said yes.
  void setRemoveStale(bool remove) { removeStale_ = remove; }
  // The earlier series' images the run writes over, which the user agreed
  // to replace (StaleBeforeANewSeries::imagesWrittenOver, asked before the
  // desktop program's clean-up): its record lists them until it has.
  void setReplacing(std::vector<kvr::FileIdentity> images) { replacing_ = std::move(images); }
  // The World's spectrum, computed already for the checks before the run:
  // the renderer takes it instead of computing it again.
  void setSpectrum(const Spectrum& spectrum) { spectrum_ = spectrum; }
  // The set-up's digests, taken already (the open project's state's): the
  // series record takes them instead of digesting the World again.
  void setDigests(const setup::SetUpDigests& digests) { digests_ = digests; }
  // The series record of the acquisition into `folder`, made by its caller
  // (the desktop program's, which its clean-up began): acquire goes on with
  // it, the images it replaces listed in it already.
  void setRecorder(std::shared_ptr<SeriesRecorder> record, const std::string& folder);
  // The plan of the run's files that its question was asked from (the
  // desktop program's, StaleBeforeANewSeries::plan), for the acquisition
  // into its projections folder: the run's commits are held to it.
  // Without it, acquire makes its own.
  void setPlan(std::shared_ptr<RunPlan> plan) { plan_ = std::move(plan); }

  // Takes what the series record of an acquisition into `folder` says of the
  // set-up (its digests, whose cost grows with the set-up: filters, objects,
  // meshes), writing nothing: a caller that cannot cancel that work does it
  // before the run may be cancelled. acquire does it otherwise.
  void prepare(const std::string& folder);
  // Creates the folder (with its parents) when missing, then renders the
  // acquisition into it, keeping the series record beside the images
  // (SeriesRecorder): written before the first image, whole at the end,
  // interrupted after a cancel, failed when the run throws (a clean-up that
  // fails included). Every image carries the run's mark (kvr::ImageMark).
  void acquire(const std::string& folder);
  // `prefix`: a folder followed by "/", or a file-name stem.
  void render(const std::string& prefix);
  // The World's preview (a one-projection job, previewJob) under `prefix`,
  // "<previews folder>/preview_", on the plan of its names
  // (RunPlan::ofPreview): a file at one of them that no preview's record
  // vouches for refuses it (RunRefused) before anything is written, and one
  // put there during it fails it, naming it; that file stays as it is.
  // Once whole and not cancelled, `whole` is called with the files it wrote
  // (the image first, then its band images), still on the plan: the record
  // goes there. A preview that ends otherwise takes back what it wrote
  // (takeBackPreview).
  void preview(const std::string& prefix, const std::function<void(const std::vector<std::string>&)>& whole);

  // What the last acquire wrote, as its series record took it
  // (SeriesRecorder::files), however it ended: what its Stop removes.
  const std::vector<kvr::FileIdentity>& written() const { return written_; }

private:
  // The preview's rendering on `plan`, once `hold` has looked at its names.
  void preview(RunPlan plan, const std::function<void(RunPlan&)>& hold, const std::string& prefix,
               const std::function<void(const std::vector<std::string>&)>& whole);
  // `record`, when given, is told of each file before and once written
  // whole (the images and their band images), which carry its run's mark.
  void render(const std::string& prefix, SeriesRecorder* record);

  World& world_;
  RunControl& control_;
  std::string format_ = "tif";
  std::string program_ = "Pelorix";
  bool removeStale_ = false;
  std::vector<kvr::FileIdentity> replacing_;
  std::optional<Spectrum> spectrum_;
  std::optional<setup::SetUpDigests> digests_;
  // Of the folder prepared for, until acquire takes it.
  std::string preparedFolder_;
  std::shared_ptr<SeriesRecorder> record_;
  std::shared_ptr<RunPlan> plan_;
  std::vector<kvr::FileIdentity> written_;
  // Told of each file a preview saved, from the thread that saved it.
  std::function<void(const std::string&)> savedCallback_;
};

// "Computing projections", "Computing reference images", "Computing dark
// images" for the renderer's series 0, 1, 2; empty for any other.
std::string renderStepText(int series);

}  // namespace runs
