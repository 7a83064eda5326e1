#pragma once
// The preview image beside a project ("<project>/preview_<mode>_0000.tif") is
// made from the set-up as it was when the preview was computed, which need
// not be the set-up opened now: a crash loses the edit a preview was made for,
// and another project (an autosave copy) may have written its own preview
// into the same folder. Its record (kvr::MadeFrom) holds the set-up it was
// made from; the preview is shown as the set-up's only while it matches.

#include "common/image/MadeFrom.h"
#include "world/World.h"

#include <functional>
#include <string>
#include <vector>

namespace runs {

class RunPlan;

// The one-image job of a preview: the World at its preview angle, without
// references and darks.
World previewJob(const World& world);

// What a preview of the World's render mode at its preview angle is made
// from: its job's whole set-up (a digest of its project form, so that the
// projection count, which a preview does not use, changes nothing), the
// render mode, and the mesh files of the sample.
kvr::MadeFrom previewSources(const World& world);
// The same in two steps, for the window's thread, which takes no digest:
// the mesh files' status now, when the preview starts; the set-up's digest
// (of a copy of the World) when the function is called, on the thread that
// records the preview.
std::function<kvr::MadeFrom()> previewSourcesDigestedLater(const World& world);

// The preview image of the World's render mode, as the renderer writes it.
std::string previewImagePath(const World& world);

// After the preview `image` (previewImagePath) has been written, from the
// sources taken when it started: its record beside it, listing the image
// and the band images written with it (`bands`). Throws std::runtime_error
// naming the record when it cannot be written.
void recordPreview(const std::string& image, kvr::MadeFrom sources, const std::vector<std::string>& bands = {});

// The render modes of the Monte Carlo preview's four images.
const std::vector<World::RenderMode>& monteCarloPreviewModes();

// Before a preview's first write, what stands at each name of its plan
// (RunPlan::ofPreview): an image or a record that a preview's record
// vouches for, or a link (replaced, never written through), is what the
// commit at that name replaces, and only while it still stands there.
// Anything else is the user's: the preview is refused (RunRefused) naming
// it, before anything is written, and it stays as it is.
void holdPreviewNames(RunPlan& plan);

// What a preview that did not end whole wrote (as it wrote it) goes, where
// its name still holds that file: no image stays that its record does not
// vouch for, which the next preview would take for the user's.
void takeBackPreview(const std::vector<kvr::FileIdentity>& written);

// The four images of a Monte Carlo preview (MCS_direct, MCS_scatter,
// MCS_scatter_filtered, MCS_total), each with what it is made from, taken
// from the World once, as the preview starts. The preview writes each
// image's record as it writes the image (the estimate so far,
// runs/RecordAhead.h), so that whatever stops it (a Stop, a kill) the images
// on disk are those their records vouch for, but for the instant between an
// image's first commit and its record's: the earlier preview's record stands
// for the earlier image until this preview's own image has taken its name.
// The next preview takes them for its own.
struct MadePreview {
  std::string image;
  kvr::MadeFrom sources;
};
std::vector<MadePreview> monteCarloPreviewSources(const World& world);
// Their records, listing the images as they are now. Throws
// std::runtime_error naming a record that cannot be written.
void recordMonteCarloPreview(const std::vector<MadePreview>& previews);
void recordMonteCarloPreview(const World& world);

// Whether the stored preview of the World's render mode was made from the World as it is now.
kvr::RecordCheck previewCheck(const World& world);
// The same in two steps: what the check compares, taken from the World (the
// set-up's digest, the status of its mesh files and of the image), then the
// record read and compared. A window takes both on another thread, from a
// copy of the World: the record may name a pipe, the digest takes time in
// proportion to the set-up.
struct PreviewQuestion {
  std::string record;
  kvr::MadeFrom now;
};
PreviewQuestion previewQuestion(const World& world);
kvr::RecordCheck answer(const PreviewQuestion& question);

}  // namespace runs
