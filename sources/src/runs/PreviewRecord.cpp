#include "runs/PreviewRecord.h"

#include "common/image/InputKinds.h"
#include "renderer/RenderNames.h"
#include "runs/RunFiles.h"
#include "world/SetUpLooks.h"
#include "common/core/UserMessage.h"

#include <stdexcept>
#include <vector>

namespace runs {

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

std::function<kvr::MadeFrom()> previewSourcesDigestedLater(const World& world) {
  return [world, meshes = meshesNow(world)] { return previewSourcesWith(world, meshes); };
}

std::string previewImagePath(const World& world) {
  return previewImageStem(world.projectDirectory, world.renderMode) + ".tif";
}

void recordPreview(const std::string& image, kvr::MadeFrom sources) {
  kvr::writeRecord(kvr::recordPathOf(image), sources.output(image));
}

namespace {

constexpr World::RenderMode kMonteCarloModes[] = {World::MCS_direct, World::MCS_scatter, World::MCS_scatter_filtered,
                                                  World::MCS_total};

World inMode(const World& world, World::RenderMode mode) {
  World copy = world;
  copy.renderMode = mode;
  return copy;
}

}  // namespace

void forgetMonteCarloPreview(const World& world) {
  for (const World::RenderMode mode : kMonteCarloModes) {
    const boost::filesystem::path record = kvr::recordPathOf(previewImagePath(inMode(world, mode)));
    if (!kvr::removeRecord(record)) throw std::runtime_error("Cannot remove " + kvr::excerpt(record.string()));
  }
}

void recordMonteCarloPreview(const World& world) {
  for (const World::RenderMode mode : kMonteCarloModes) {
    const World shown = inMode(world, mode);
    recordPreview(previewImagePath(shown), previewSources(shown));
  }
}

PreviewQuestion previewQuestion(const World& world) {
  const std::string image = previewImagePath(world);
  return {kvr::recordPathOf(image).string(), previewSources(world).output(image)};
}

kvr::RecordCheck answer(const PreviewQuestion& question) { return kvr::checkRecord(question.record, question.now); }

kvr::RecordCheck previewCheck(const World& world) { return answer(previewQuestion(world)); }

}  // namespace runs
