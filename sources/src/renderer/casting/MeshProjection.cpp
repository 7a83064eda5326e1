#include "MeshProjection.h"

#include "ComponentMerge.h"
#include "common/core/Errors.h"
#include "common/mesh/Mesh.h"
#include "MeshHits.h"
#include "TriangleRaster.h"
#include "world/World.h"

#include <string>

namespace {

void checkTriangles(const Mesh& mesh) {
  const size_t pointCount = mesh.points.size();
  for (size_t t = 0; t < mesh.triangles.size(); ++t)
    for (uint32_t index : mesh.triangles[t])
      if (index >= pointCount)
        KVR_THROW(std::invalid_argument, "projectMeshCpu: triangle " + std::to_string(t) + " names point " +
                                             std::to_string(index) + " of a mesh of " +
                                             std::to_string(pointCount) + " points");
}

void castObject(const ObjectSample& object, const glm::mat4& scene, const glm::mat4& projection,
                const glm::mat4& inverse, ProjectionScreen& screen, int threadCount, const CancelFlag& cancel) {
  screen.object = &object;
  const glm::mat4 modelView = scene * glm::mat4(object.getTransform());
  for (const auto& entry : object.meshes)
    if (entry.second) projectMeshCpu(*entry.second, modelView, projection, inverse, screen, threadCount, cancel);
}

void checkScreens(const World& world, const std::vector<ProjectionScreen>& screens) {
  if (screens.size() != world.getNbObjects())
    KVR_THROW(std::invalid_argument, "projectMeshesCpu: " + std::to_string(screens.size()) +
                                         " screens for " + std::to_string(world.getNbObjects()) + " objects");
  for (const ProjectionScreen& s : screens)
    if (s.width != world.width || s.height != world.height)
      KVR_THROW(std::invalid_argument, "projectMeshesCpu: screen of " + std::to_string(s.width) + " x " +
                                           std::to_string(s.height) + " pixels for a detector of " +
                                           std::to_string(world.width) + " x " + std::to_string(world.height));
}

}  // namespace

void projectMeshCpu(const Mesh& mesh, const glm::mat4& modelViewMatrix, const glm::mat4& projectionMatrix,
                    const glm::mat4& inverseProjectionMatrix, ProjectionScreen& screen, int threadCount,
                    const CancelFlag& cancel) {
  if (threadCount < 1)
    KVR_THROW(std::invalid_argument, "projectMeshCpu: thread count " + std::to_string(threadCount) +
                                         " is below 1");
  checkTriangles(mesh);
  const raster::MeshCast cast{mesh.points.data(), mesh.triangles.data(),
                              static_cast<int64_t>(mesh.triangles.size()), modelViewMatrix,
                              makeCastGeometry(projectionMatrix, inverseProjectionMatrix,
                                               static_cast<int>(screen.width), static_cast<int>(screen.height)),
                              cancel};
  if (threadCount == 1)
    raster::castSerial(cast, screen);
  else
    raster::castParallel(cast, screen, threadCount);
}

void projectMeshesCpu(const World& world, const glm::mat4& sceneMatrix, const glm::mat4& projectionMatrix,
                      const glm::mat4& inverseProjectionMatrix, std::vector<ProjectionScreen>& screens,
                      int threadCount, const CancelFlag& cancel) {
  checkScreens(world, screens);
  size_t s = 0;
  for (const SampleComponent& component : world.sampleComponents) {
    if (cancel.isSet()) return;
    castObject(component.objectSample, sceneMatrix, projectionMatrix, inverseProjectionMatrix, screens[s],
               threadCount, cancel);
    const size_t subCount = component.sampleSubComponents.size();
    for (size_t k = 0; k < subCount; ++k)
      castObject(component.sampleSubComponents[k].objectSample, sceneMatrix, projectionMatrix,
                 inverseProjectionMatrix, screens[s + 1 + k], threadCount, cancel);
    raster::mergeComponent(screens, s, subCount, threadCount);
    s += 1 + subCount;
  }
}
