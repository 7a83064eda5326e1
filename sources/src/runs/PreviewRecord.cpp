/*
 * Ties each preview image to a record of what it was made from, so that a later check can tell
 * whether it still matches the set-up. One routine builds that description from a set-up digest,
 * the render mode, the preview angle and the mesh files, both for recording and for checking, so
 * the two compare like with like. Around a preview's writes, the names it will take are first held
 * against its plan or the preview is refused; files written by one that did not finish are removed
 * by the identity they had when written.
 */
#include "runs/PreviewRecord.h"

#include "common/image/InputKinds.h"
#include "renderer/RenderNames.h"
#include "runs/NewSeries.h"
#include "runs/Removal.h"
#include "runs/RunFiles.h"
#include "runs/RunPlan.h"
#include "world/SetUpLooks.h"
#include "common/core/UserMessage.h"


#include <set>
#include <stdexcept>
#include <vector>

namespace runs {

// The starting angle is overwritten by the preview angle, so worlds with n = 4 and n = 104, or
// with different starting angles, reduce to the same job and give the same digest.
World previewJob(const World& world) {
  World job = world;
  job.n = 1;
  job.Nrefs = 0;
  job.Ndarks = 0;
  job.startingAngle = static_cast<double>(world.previewAngle);
  return job;
}

namespace {

// The Monte Carlo previews also follow the scatter settings; no preview
// follows the reconstruction's or a look.
std::string previewDigest(const World& world) {
  using setup::Part;
  // The comparison depends on the order of the enum: a mode at or after MCS_total has the scatter
  // settings in its digest, so where a new mode is inserted decides whether they count.
  const World job = previewJob(world);
  return world.renderMode >= World::MCS_total ? setup::digestOf(job, {Part::Radiographs, Part::Scatter, Part::Preview})
                                              : setup::digestOf(job, {Part::Radiographs, Part::Preview});
}

kvr::MadeFrom previewSourcesWith(const World& world, const std::vector<kvr::MadeFrom::Input>& meshes) {
  kvr::MadeFrom made;
  made.setting("setup", previewDigest(world))
      .setting("renderMode", World::getStrFromRender(world.renderMode))
      .setting("previewAngle", world.previewAngle);
  for (const kvr::MadeFrom::Input& mesh : meshes) made.input(mesh.kind, mesh.file);
  return made;
}

std::vector<kvr::MadeFrom::Input> meshesNow(const World& world) {
  return kvr::MadeFrom().inputs(kvr::inputs::kMeshes, meshFiles(world)).inputList();
}

}  // namespace

kvr::MadeFrom previewSources(const World& world) { return previewSourcesWith(world, meshesNow(world)); }

// The capture initialiser runs meshesNow during this call, while the digest waits for the returned
// function. A mesh replaced in between is therefore still recorded as it was at the start. The
// World is captured by value, so the function may outlive the caller's.
std::function<kvr::MadeFrom()> previewSourcesDigestedLater(const World& world) {
  return [world, meshes = meshesNow(world)] { return previewSourcesWith(world, meshes); };
}

std::string previewImagePath(const World& world) {
  return previewImageStem(world.projectDirectory, world.renderMode) + ".tif";
}

// The sources come by value because the outputs are added to them; the caller's list stays as it
// was.
void recordPreview(const std::string& image, kvr::MadeFrom sources, const std::vector<std::string>& bands) {
  for (const std::string& band : bands) sources.output(band);
  kvr::writeRecord(kvr::recordPathOf(image), sources.output(image));
}

const std::vector<World::RenderMode>& monteCarloPreviewModes() {
  static const std::vector<World::RenderMode> modes{World::MCS_direct, World::MCS_scatter,
                                                    World::MCS_scatter_filtered, World::MCS_total};
  return modes;
}

void holdPreviewNames(RunPlan& plan) {
  const std::vector<std::string> taken = plan.namesTaken();
  if (taken.empty()) return;
  // Why a file is not vouched for is the refusal's to say: the notes go.
  std::vector<std::string> notes;
  std::set<std::string> vouched;
  for (const Vouched& file : vouchedFor(plan.folders(), ResultKind::Preview, notes))
    vouched.insert(kvr::normalPath(file.file));
  // Both sides are compared as normal paths, so two spellings of one path still match.
  const NamesLooked looked =
      lookAtNames(taken, [&vouched](const std::string& file) { return vouched.count(kvr::normalPath(file)) > 0; });
  // Pinning device and inode ties the plan to this very file, not to whatever bears the name
  // later.
  for (const auto& [file, expected] : looked.found)
    if (expected.kind == kvr::NameAtCommit::Kind::file) plan.expectHolding(file, expected.device, expected.inode);
  const std::vector<std::string>& users = looked.users;
  if (users.empty()) return;
  throw RunRefused("The preview is not computed: it would write over " + std::to_string(users.size()) +
                   " file(s) in " + kvr::excerpt(plan.folders().previews.path) +
                   " that no record vouches for as an earlier preview's files (" + someNames(users) +
                   "): changed since their preview recorded them, copied in, or left by an earlier version. "
                   "Nothing was written or deleted. Move these files elsewhere or delete them, then compute the "
                   "preview again.");
}

// The identities are those passed in, not read again from the paths: a fresh one would vouch for
// whatever file stands there now.
void takeBackPreview(const std::vector<kvr::FileIdentity>& written) {
  std::vector<Vouched> files;
  for (const kvr::FileIdentity& file : written) files.push_back(Vouched{file.path, MadeKind::Preview, file});
  removeVouched(files);
}

namespace {

World inMode(const World& world, World::RenderMode mode) {
  World copy = world;
  copy.renderMode = mode;
  return copy;
}

}  // namespace

std::vector<MadePreview> monteCarloPreviewSources(const World& world) {
  std::vector<MadePreview> previews;
  for (const World::RenderMode mode : monteCarloPreviewModes()) {
    const World shown = inMode(world, mode);
    previews.push_back({previewImagePath(shown), previewSources(shown)});
  }
  return previews;
}

void recordMonteCarloPreview(const std::vector<MadePreview>& previews) {
  for (const MadePreview& preview : previews) recordPreview(preview.image, preview.sources);
}

// Takes the sources at this call, so edits made since the preview started would be recorded as its
// own; the list taken at the start avoids that.
void recordMonteCarloPreview(const World& world) { recordMonteCarloPreview(monteCarloPreviewSources(world)); }

PreviewQuestion previewQuestion(const World& world) {
  const std::string image = previewImagePath(world);
  return {kvr::recordPathOf(image).string(), previewSources(world).output(image)};
}

kvr::RecordCheck answer(const PreviewQuestion& question) { return kvr::checkRecord(question.record, question.now); }

kvr::RecordCheck previewCheck(const World& world) { return answer(previewQuestion(world)); }

}  // namespace runs
