#include "runs/PreviewRecord.h"

#include "renderer/RenderNames.h"
#include "world/WorldFile.h"

#include <QJsonObject>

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

kvr::MadeFrom previewSources(const World& world) {
  QJsonObject project;
  previewJob(world).writeSetUp(project);
  // Whether previews follow edits changes no preview.
  project.remove(QStringLiteral("autoPreview"));
  std::vector<boost::filesystem::path> meshes;
  const auto addMeshes = [&meshes](const ObjectSample& object) {
    for (const auto& entry : object.meshes) meshes.push_back(entry.first);
  };
  for (const SampleComponent& component : world.sampleComponents) {
    addMeshes(component.objectSample);
    for (const SampleSubComponent& sub : component.sampleSubComponents) addMeshes(sub.objectSample);
  }
  kvr::MadeFrom made;
  made.setting("setup", projectHash(project).toStdString())
      .setting("renderMode", World::getStrFromRender(world.renderMode))
      .setting("previewAngle", world.previewAngle)
      .inputs("meshes", meshes);
  return made;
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
    if (!kvr::removeRecord(record)) throw std::runtime_error("Cannot remove " + record.string());
  }
}

void recordMonteCarloPreview(const World& world) {
  for (const World::RenderMode mode : kMonteCarloModes) {
    const World shown = inMode(world, mode);
    recordPreview(previewImagePath(shown), previewSources(shown));
  }
}

kvr::RecordCheck previewCheck(const World& world) {
  return kvr::checkRecord(kvr::recordPathOf(previewImagePath(world)), previewSources(world));
}

}  // namespace runs
