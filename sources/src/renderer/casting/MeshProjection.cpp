#include "MeshProjection.h"

#include "ComponentMerge.h"
#include "common/core/Errors.h"
#include "common/mesh/Mesh.h"
#include "MeshHits.h"
#include "TriangleRaster.h"
#include "world/World.h"

#include <algorithm>
#include <functional>
#include <limits>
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

glm::mat4 modelViewOf(const ObjectSample& object, const glm::mat4& scene) {
  return scene * glm::mat4(object.getTransform());
}

void castMesh(const Mesh& mesh, const glm::mat4& modelView, const CastGeometry& geometry, ProjectionScreen& screen,
              int threadCount, const CancelFlag& cancel) {
  if (threadCount < 1)
    KVR_THROW(std::invalid_argument, "projectMeshCpu: thread count " + std::to_string(threadCount) +
                                         " is below 1");
  checkTriangles(mesh);
  const raster::MeshCast cast{mesh.points.data(), mesh.triangles.data(),
                              static_cast<int64_t>(mesh.triangles.size()), modelView, geometry, cancel};
  if (threadCount == 1)
    raster::castSerial(cast, screen);
  else
    raster::castParallel(cast, screen, threadCount);
}

void castObject(const ObjectSample& object, const glm::mat4& scene, const CastGeometry& geometry,
                ProjectionScreen& screen, int threadCount, const CancelFlag& cancel) {
  screen.object = &object;
  const glm::mat4 modelView = modelViewOf(object, scene);
  for (const auto& entry : object.meshes)
    if (entry.second) castMesh(*entry.second, modelView, geometry, screen, threadCount, cancel);
}

// Bounds of a mesh in scene coordinates: those of its points in the mesh's own
// frame, on the casting threads, then the box of that box's eight corners
// (larger than the points' own box once turned, which only moves the
// reference plane a little further upstream). The pass over the points costs
// a few per cent of the cast it precedes.
void addBounds(SceneBox& box, const Mesh& mesh, const glm::mat4& modelView, int threadCount) {
  const float inf = std::numeric_limits<float>::infinity();
  float lx = inf, ly = inf, lz = inf, hx = -inf, hy = -inf, hz = -inf;
  const glm::vec4* points = mesh.points.data();
  const int64_t n = static_cast<int64_t>(mesh.points.size());
#pragma omp parallel for num_threads(threadCount) if (threadCount > 1 && n > 65536) \
    reduction(min : lx, ly, lz) reduction(max : hx, hy, hz)
  for (int64_t i = 0; i < n; ++i) {
    lx = std::min(lx, points[i].x), ly = std::min(ly, points[i].y), lz = std::min(lz, points[i].z);
    hx = std::max(hx, points[i].x), hy = std::max(hy, points[i].y), hz = std::max(hz, points[i].z);
  }
  if (!(lx <= hx && ly <= hy && lz <= hz)) return;
  for (int k = 0; k < 8; ++k) {
    const glm::vec4 q = transformPoint(modelView, k & 1 ? hx : lx, k & 2 ? hy : ly, k & 4 ? hz : lz, 1.0f);
    box.add(glm::dvec3(q), glm::dvec3(q));
  }
}

// Bounds of every object of the World in scene coordinates.
SceneBox sampleBounds(const World& world, const glm::mat4& scene, int threadCount) {
  SceneBox box;
  const auto addObject = [&](const ObjectSample& object) {
    const glm::mat4 modelView = modelViewOf(object, scene);
    for (const auto& entry : object.meshes)
      if (entry.second) addBounds(box, *entry.second, modelView, threadCount);
  };
  for (const SampleComponent& component : world.sampleComponents) {
    addObject(component.objectSample);
    for (const SampleSubComponent& sub : component.sampleSubComponents) addObject(sub.objectSample);
  }
  return box;
}

// Distance of the source from each pixel's reference point, when the source
// lies within the sample's bounds and so possibly inside an object: the rays
// then start inside it and cross its surface an odd number of times. The far
// reference lies behind the source, so the source comes before every hit.
std::function<float(int64_t)> sourceDistances(const CastGeometry& g, const SceneBox& box, float farDepth) {
  const std::optional<glm::dvec3> source = coneSource(g);
  if (!source || !box.contains(*source) || g.referenceDepth != farDepth) return nullptr;
  const glm::vec3 s(*source);
  return [g, s](int64_t pixel) {
    const float c = static_cast<float>(pixel % g.width), r = static_cast<float>(pixel / g.width);
    return glm::length(s - g.referencePoint(c, r));
  };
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
  castMesh(mesh, modelViewMatrix,
           makeCastGeometry(projectionMatrix, inverseProjectionMatrix, static_cast<int>(screen.width),
                            static_cast<int>(screen.height)),
           screen, threadCount, cancel);
}

void projectMeshesCpu(const World& world, const glm::mat4& sceneMatrix, const glm::mat4& projectionMatrix,
                      const glm::mat4& inverseProjectionMatrix, std::vector<ProjectionScreen>& screens,
                      int threadCount, const CancelFlag& cancel) {
  checkScreens(world, screens);
  // One reference plane for every object of the projection: the merge
  // compares a component's distances with its sub-components'.
  CastGeometry geometry = makeCastGeometry(projectionMatrix, inverseProjectionMatrix, world.width, world.height);
  const SceneBox bounds = sampleBounds(world, sceneMatrix, std::max(threadCount, 1));
  const float farDepth = geometry.referenceDepth;
  geometry.referenceDepth = nearReferenceDepth(geometry, bounds);
  const std::function<float(int64_t)> fromSource = sourceDistances(geometry, bounds, farDepth);
  size_t s = 0;
  for (const SampleComponent& component : world.sampleComponents) {
    if (cancel.isSet()) return;
    castObject(component.objectSample, sceneMatrix, geometry, screens[s], threadCount, cancel);
    const size_t subCount = component.sampleSubComponents.size();
    for (size_t k = 0; k < subCount; ++k)
      castObject(component.sampleSubComponents[k].objectSample, sceneMatrix, geometry, screens[s + 1 + k],
                 threadCount, cancel);
    raster::mergeComponent(screens, s, subCount, threadCount, fromSource);
    s += 1 + subCount;
  }
}
