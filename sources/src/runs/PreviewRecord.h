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

namespace runs {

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
// sources taken when it started: its record beside it. Throws
// std::runtime_error naming the record when it cannot be written.
void recordPreview(const std::string& image, kvr::MadeFrom sources);

// The four images of a Monte Carlo preview (MCS_direct, MCS_scatter,
// MCS_scatter_filtered, MCS_total): their records go before the images are
// rewritten, and come back, from the World as it is, once they are whole.
// Throws std::runtime_error naming a record that cannot be removed or written.
void forgetMonteCarloPreview(const World& world);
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
