#include "MeshProjection.h"

#include "ComponentMerge.h"
#include "CrossingWindows.h"
#include "common/core/ChunkCrew.h"
#include "common/core/Errors.h"
#include "common/core/MemoryRoom.h"
#include "common/core/ThreadChooser.h"
#include "common/mesh/Mesh.h"
#include "MeshHits.h"
#include "TriangleRaster.h"
#include "world/World.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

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
              int threadCount, const CancelFlag& cancel, raster::HitBudget* budget = nullptr) {
  if (threadCount < 1)
    KVR_THROW(std::invalid_argument, "projectMeshCpu: thread count " + std::to_string(threadCount) +
                                         " is below 1");
  checkTriangles(mesh);
  const raster::MeshCast cast{mesh.points.data(), mesh.triangles.data(),
                              static_cast<int64_t>(mesh.triangles.size()), modelView, geometry, cancel, budget};
  if (threadCount == 1)
    raster::castSerial(cast, screen);
  else
    raster::castParallel(cast, screen, threadCount);
}

void castObject(const ObjectSample& object, const glm::mat4& scene, const CastGeometry& geometry,
                ProjectionScreen& screen, int threadCount, const CancelFlag& cancel, raster::HitBudget* budget) {
  screen.object = &object;
  screen.ensureLists();
  const glm::mat4 modelView = modelViewOf(object, scene);
  for (const auto& entry : object.meshes)
    if (entry.second) castMesh(*entry.second, modelView, geometry, screen, threadCount, cancel, budget);
}

// Calls visit(object) for every object of the World, in World order.
template <class Visit>
void forEachObject(const World& world, Visit visit) {
  for (const SampleComponent& component : world.sampleComponents) {
    visit(component.objectSample);
    for (const SampleSubComponent& sub : component.sampleSubComponents) visit(sub.objectSample);
  }
}

// Bounds of a mesh in scene coordinates: those of its points in the mesh's own
// frame, on the casting threads, then the box of that box's eight corners
// (larger than the points' own box once turned, which only moves the
// reference plane a little further upstream). The pass over the points costs
// a few per cent of the cast it precedes.
void addBounds(SceneBox& box, const Mesh& mesh, const glm::mat4& modelView, int threadCount) {
  const float inf = std::numeric_limits<float>::infinity();
  const glm::vec4* points = mesh.points.data();
  const int64_t n = static_cast<int64_t>(mesh.points.size());
  // Chunks of points taken by whichever thread is free, each with a box of
  // its own; the boxes are joined after.
  const int chunks = threadCount > 1 && n > 65536 ? 4 * threadCount : 1;
  std::vector<std::array<float, 6>> boxes(static_cast<size_t>(chunks), {inf, inf, inf, -inf, -inf, -inf});
  kvr::shareChunks(chunks, threadCount, [&](int k) {
    std::array<float, 6>& b = boxes[static_cast<size_t>(k)];
    for (int64_t i = n * k / chunks; i < n * (k + 1) / chunks; ++i) {
      b[0] = std::min(b[0], points[i].x), b[1] = std::min(b[1], points[i].y), b[2] = std::min(b[2], points[i].z);
      b[3] = std::max(b[3], points[i].x), b[4] = std::max(b[4], points[i].y), b[5] = std::max(b[5], points[i].z);
    }
  });
  float lx = inf, ly = inf, lz = inf, hx = -inf, hy = -inf, hz = -inf;
  for (const std::array<float, 6>& b : boxes) {
    lx = std::min(lx, b[0]), ly = std::min(ly, b[1]), lz = std::min(lz, b[2]);
    hx = std::max(hx, b[3]), hy = std::max(hy, b[4]), hz = std::max(hz, b[5]);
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
  forEachObject(world, [&](const ObjectSample& object) {
    const glm::mat4 modelView = modelViewOf(object, scene);
    for (const auto& entry : object.meshes)
      if (entry.second) addBounds(box, *entry.second, modelView, threadCount);
  });
  return box;
}

// Components [begin, end) of the World, whose first screen is `screen`.
struct ComponentRange {
  size_t begin, end;
  size_t screen;
};

// Upper bounds of the crossings of every pixel's ray with the components.
std::vector<uint64_t> sampleCrossingBounds(const World& world, const glm::mat4& scene, const CastGeometry& geometry,
                                           const ComponentRange& range) {
  raster::CrossingBounds bounds(geometry.width, geometry.height);
  const auto addObject = [&](const ObjectSample& object) {
    const glm::mat4 modelView = modelViewOf(object, scene);
    for (const auto& entry : object.meshes)
      if (entry.second) {
        checkTriangles(*entry.second);
        bounds.addMesh(*entry.second, modelView, geometry);
      }
  };
  for (size_t c = range.begin; c < range.end; ++c) {
    addObject(world.sampleComponents[c].objectSample);
    for (const SampleSubComponent& sub : world.sampleComponents[c].sampleSubComponents) addObject(sub.objectSample);
  }
  return bounds.perPixel();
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
  screen.ensureLists();
  castMesh(mesh, modelViewMatrix,
           makeCastGeometry(projectionMatrix, inverseProjectionMatrix, static_cast<int>(screen.width),
                            static_cast<int>(screen.height)),
           screen, threadCount, cancel);
}

namespace {

struct ProjectionCast {
  const World& world;
  const glm::mat4& scene;
  int threadCount;
  const CancelFlag& cancel;
  std::function<float(int64_t)> fromSource;
};

size_t screensOf(const World& world, const ComponentRange& range) {
  size_t n = 0;
  for (size_t c = range.begin; c < range.end; ++c) n += 1 + world.sampleComponents[c].sampleSubComponents.size();
  return n;
}

// Casts and pairs the components of the range within the geometry's window.
// False when the budget ran out: the screens then hold only part of the
// crossings.
bool castComponents(const ProjectionCast& p, const CastGeometry& geometry, std::vector<ProjectionScreen>& screens,
                    const ComponentRange& range, raster::HitBudget* budget) {
  size_t s = range.screen;
  for (size_t c = range.begin; c < range.end; ++c) {
    const SampleComponent& component = p.world.sampleComponents[c];
    if (p.cancel.isSet()) return true;
    castObject(component.objectSample, p.scene, geometry, screens[s], p.threadCount, p.cancel, budget);
    const size_t subCount = component.sampleSubComponents.size();
    for (size_t k = 0; k < subCount; ++k)
      castObject(component.sampleSubComponents[k].objectSample, p.scene, geometry, screens[s + 1 + k],
                 p.threadCount, p.cancel, budget);
    if (budget && budget->spent()) return false;
    raster::mergeComponent(screens, s, subCount, p.threadCount, p.fromSource, geometry.window, p.cancel);
    s += 1 + subCount;
  }
  return true;
}

// Window by window, each holding at most `hitLimit` crossings by their
// bounds: a window's distances are paired, counted and released before the
// next window is cast.
void castByWindows(const ProjectionCast& p, const CastGeometry& geometry, std::vector<ProjectionScreen>& screens,
                   const ComponentRange& range, int64_t hitLimit) {
  const size_t first = range.screen, end = first + screensOf(p.world, range);
  for (size_t s = first; s < end; ++s) {
    screens[s].ensureLists();
    screens[s].clear();
    for (std::vector<float>& list : screens[s].distances) std::vector<float>().swap(list);
    screens[s].crossingCounts.assign(static_cast<size_t>(screens[s].pixelCount()), 0);
  }
  const std::vector<uint64_t> bounds = sampleCrossingBounds(p.world, p.scene, geometry, range);
  for (const PixelWindow& window :
       raster::crossingWindows(bounds, geometry.width, geometry.height, uint64_t(std::max<int64_t>(hitLimit, 1)))) {
    if (p.cancel.isSet()) return;
    CastGeometry part = geometry;
    part.window = window;
    castComponents(p, part, screens, range, nullptr);
    for (size_t s = first; s < end; ++s)
      for (int64_t r = window.r0; r < window.r1; ++r)
        for (int64_t c = window.c0; c < window.c1; ++c) {
          ProjectionScreen& screen = screens[s];
          const size_t i = static_cast<size_t>(c + r * screen.width);
          screen.crossingCounts[i] = static_cast<uint32_t>(std::min<size_t>(screen.distances[i].size(), UINT32_MAX));
          std::vector<float>().swap(screen.distances[i]);
        }
  }
}

// Components one at a time, each component's distance lists released into
// counts once paired: a projection of many objects then holds the lists of
// one component at a time.
void castOneByOne(const ProjectionCast& p, const CastGeometry& geometry, std::vector<ProjectionScreen>& screens,
                  int64_t hitLimit) {
  size_t screen = 0;
  for (size_t c = 0; c < p.world.sampleComponents.size(); ++c) {
    if (p.cancel.isSet()) return;
    const ComponentRange range{c, c + 1, screen};
    raster::HitBudget budget(hitLimit);
    if (!castComponents(p, geometry, screens, range, &budget) && !p.cancel.isSet())
      castByWindows(p, geometry, screens, range, hitLimit);
    const size_t end = screen + screensOf(p.world, range);
    for (; screen < end; ++screen) screens[screen].keepCountsOnly();
  }
}

}  // namespace

int64_t castHitLimit(int concurrentProjections) {
  // The machine's memory or the process's tighter limit (ulimit -v, a control group).
  const double limit = kvr::memoryRoom().limit;
  const double memory = limit > 0 ? limit : 8.0 * (1 << 30);
  // An eighth of the memory for all projections cast at once, at most 2 GiB
  // each: a crossing costs up to 12 bytes (a list that doubles, or a thread's
  // hit of 8 bytes moved into a list of exact size).
  const double share = std::min(memory / 8 / std::max(concurrentProjections, 1), 2.0 * (1 << 30));
  return std::max<int64_t>(int64_t(share / bytesPerCrossing), 1 << 16);
}

double crossingBoundTotal(const World& world, const glm::mat4& sceneMatrix, const glm::mat4& projectionMatrix,
                          const glm::mat4& inverseProjectionMatrix) {
  const CastGeometry geometry = makeCastGeometry(projectionMatrix, inverseProjectionMatrix, world.width, world.height);
  double total = 0;
  forEachObject(world, [&](const ObjectSample& object) {
    const glm::mat4 modelView = modelViewOf(object, sceneMatrix);
    for (const auto& entry : object.meshes)
      if (entry.second) {
        checkTriangles(*entry.second);
        total += double(raster::coveredArea(*entry.second, modelView, geometry));
      }
  });
  return total;
}

std::vector<uint64_t> crossingBounds(const World& world, const glm::mat4& sceneMatrix, const glm::mat4& projectionMatrix,
                                     const glm::mat4& inverseProjectionMatrix) {
  return sampleCrossingBounds(world, sceneMatrix,
                              makeCastGeometry(projectionMatrix, inverseProjectionMatrix, world.width, world.height),
                              ComponentRange{0, world.sampleComponents.size(), 0});
}

bool releasesDistanceLists(const World& world, int64_t hitLimit) {
  const double lists = double(world.getNbObjects()) * double(std::max(world.width, 0)) *
                       double(std::max(world.height, 0)) * double(sizeof(std::vector<float>));
  return world.sampleComponents.size() > 1 && lists > double(hitLimit) * double(bytesPerCrossing);
}

void projectMeshesCpu(const World& world, const glm::mat4& sceneMatrix, const glm::mat4& projectionMatrix,
                      const glm::mat4& inverseProjectionMatrix, std::vector<ProjectionScreen>& screens,
                      int threadCount, const CancelFlag& cancel, int64_t hitLimit) {
  checkScreens(world, screens);
  // One reference plane for every object of the projection: the merge
  // compares a component's distances with its sub-components'.
  CastGeometry geometry = makeCastGeometry(projectionMatrix, inverseProjectionMatrix, world.width, world.height);
  const SceneBox bounds = sampleBounds(world, sceneMatrix, std::max(threadCount, 1));
  const float farDepth = geometry.referenceDepth;
  geometry.referenceDepth = nearReferenceDepth(geometry, bounds);
  const ProjectionCast cast{world, sceneMatrix, threadCount, cancel, sourceDistances(geometry, bounds, farDepth)};
  if (hitLimit <= 0) hitLimit = castHitLimit(1);
  if (releasesDistanceLists(world, hitLimit)) {
    castOneByOne(cast, geometry, screens, hitLimit);
    return;
  }
  // Most samples fit at once; the rare one that does not is found by its
  // spent budget and cast again window by window.
  const ComponentRange all{0, world.sampleComponents.size(), 0};
  raster::HitBudget budget(hitLimit);
  if (!castComponents(cast, geometry, screens, all, &budget) && !cancel.isSet())
    castByWindows(cast, geometry, screens, all, hitLimit);
}

namespace {

// A thread of a cast or a merge earns its start and its join from about this
// many triangles or pixels: a small part is cast on one.
constexpr int64_t kTrianglesPerThread = 4096;
constexpr int64_t kPixelsPerThread = 65536;

int64_t pixelsOf(const PixelWindow& w) { return raster::isEmpty(w) ? 0 : int64_t(w.c1 - w.c0) * int64_t(w.r1 - w.r0); }

// The pixels the component's meshes (its sub-components' too) may reach,
// and their triangles.
struct Footprint {
  PixelWindow window = raster::kNoPixels;
  int64_t triangles = 0;
};
Footprint footprintOf(const SampleComponent& component, const glm::mat4& scene, const CastGeometry& geometry) {
  Footprint f;
  const auto add = [&](const ObjectSample& object) {
    const glm::mat4 modelView = modelViewOf(object, scene);
    for (const auto& entry : object.meshes)
      if (entry.second) {
        checkTriangles(*entry.second);
        raster::addCoverWindow(f.window, *entry.second, modelView, geometry);
        f.triangles += int64_t(entry.second->triangles.size());
      }
  };
  add(component.objectSample);
  for (const SampleSubComponent& sub : component.sampleSubComponents) add(sub.objectSample);
  return f;
}

int threadsFor(const Footprint& f, int threadCount) {
  const int64_t work = std::max(f.triangles / kTrianglesPerThread, pixelsOf(f.window) / kPixelsPerThread);
  return int(std::clamp<int64_t>(work, 1, std::max(threadCount, 1)));
}

// Adds an object's screen to its matter's within the window, then empties it
// there for the next component (wholly, after a cast window by window, which
// kept counts instead of lists).
void addToMatter(ProjectionScreen& object, ProjectionScreen& matter, const PixelWindow& w) {
  for (int64_t r = w.r0; r < w.r1; ++r)
    for (int64_t c = w.c0; c < w.c1; ++c) {
      const size_t p = static_cast<size_t>(c + r * object.width);
      matter.pathLengths[p] += object.pathLengths[p];
      const uint64_t counts = uint64_t(matter.crossingCounts[p]) + object.crossingCount(p);
      matter.crossingCounts[p] = static_cast<uint32_t>(std::min<uint64_t>(counts, UINT32_MAX));
    }
  if (!object.crossingCounts.empty()) {
    object.clear();
    return;
  }
  for (int64_t r = w.r0; r < w.r1; ++r)
    for (int64_t c = w.c0; c < w.c1; ++c) {
      const size_t p = static_cast<size_t>(c + r * object.width);
      object.distances[p].clear();
      object.pathLengths[p] = 0.0f;
    }
}

void checkMatterScreens(const World& world, const Matters& matters, const std::vector<ProjectionScreen>& screens) {
  if (matters.of.size() != world.getNbObjects() || screens.size() != matters.count())
    KVR_THROW(std::invalid_argument, "projectMattersCpu: " + std::to_string(screens.size()) + " screens for " +
                                         std::to_string(matters.count()) + " matters of " +
                                         std::to_string(matters.of.size()) + " objects, the World holding " +
                                         std::to_string(world.getNbObjects()));
  for (const ProjectionScreen& s : screens)
    if (s.width != world.width || s.height != world.height || s.crossingCounts.size() != size_t(s.pixelCount()))
      KVR_THROW(std::invalid_argument, "projectMattersCpu: screen of " + std::to_string(s.width) + " x " +
                                           std::to_string(s.height) + " pixels with " +
                                           std::to_string(s.crossingCounts.size()) + " counts for a detector of " +
                                           std::to_string(world.width) + " x " + std::to_string(world.height));
}

}  // namespace

void projectMattersCpu(const World& world, const glm::mat4& sceneMatrix, const glm::mat4& projectionMatrix,
                       const glm::mat4& inverseProjectionMatrix, const Matters& matters,
                       std::vector<ProjectionScreen>& screens, int threadCount, const CancelFlag& cancel,
                       int64_t hitLimit) {
  checkMatterScreens(world, matters, screens);
  for (size_t m = 0; m < screens.size(); ++m) screens[m].object = matters.sample[m];
  CastGeometry geometry = makeCastGeometry(projectionMatrix, inverseProjectionMatrix, world.width, world.height);
  const SceneBox bounds = sampleBounds(world, sceneMatrix, std::max(threadCount, 1));
  const float farDepth = geometry.referenceDepth;
  geometry.referenceDepth = nearReferenceDepth(geometry, bounds);
  const std::function<float(int64_t)> fromSource = sourceDistances(geometry, bounds, farDepth);
  if (hitLimit <= 0) hitLimit = castHitLimit(1);
  std::vector<ProjectionScreen> objects;  // of one component at a time
  size_t first = 0;
  for (size_t c = 0; c < world.sampleComponents.size() && !cancel.isSet(); ++c) {
    const SampleComponent& component = world.sampleComponents[c];
    const size_t count = 1 + component.sampleSubComponents.size();
    while (objects.size() < count) objects.emplace_back(world.width, world.height);
    CastGeometry part = geometry;
    const Footprint footprint = footprintOf(component, sceneMatrix, geometry);
    part.window = footprint.window;
    if (!raster::isEmpty(part.window)) {
      const ProjectionCast cast{world, sceneMatrix, threadsFor(footprint, threadCount), cancel, fromSource};
      const ComponentRange range{c, c + 1, 0};
      raster::HitBudget budget(hitLimit);
      if (!castComponents(cast, part, objects, range, &budget) && !cancel.isSet())
        castByWindows(cast, geometry, objects, range, hitLimit);
      for (size_t k = 0; k < count; ++k) addToMatter(objects[k], screens[matters.of[first + k]], part.window);
    }
    first += count;
  }
}

namespace {

// The chooser of the casts of a detector of this size and of about as many
// triangles (the same power of two): the best count depends on both.
kvr::ThreadChooser& castChooser(const World& world) {
  uint64_t triangles = 0;
  forEachObject(world, [&](const ObjectSample& object) {
    for (const auto& entry : object.meshes)
      if (entry.second) triangles += entry.second->triangles.size();
  });
  static std::mutex mutex;
  static std::map<std::tuple<int, int, int>, std::unique_ptr<kvr::ThreadChooser>> choosers;
  const std::lock_guard<std::mutex> lock(mutex);
  int magnitude = 0;
  while (triangles >> magnitude) ++magnitude;
  auto& chooser = choosers[{world.width, world.height, magnitude}];
  if (!chooser) chooser = std::make_unique<kvr::ThreadChooser>();
  return *chooser;
}

}  // namespace

void castOnChosenThreads(const World& world, int most, const CancelFlag& cancel,
                         const std::function<void(int threads)>& cast) {
  if (most <= 1) return cast(std::max(most, 1));
  kvr::ThreadChooser& chooser = castChooser(world);
  const int threads = chooser.choose(most);
  const auto start = std::chrono::steady_clock::now();
  cast(threads);
  // A cast cut short says nothing of how long a whole one takes.
  if (!cancel.isSet())
    chooser.record(threads, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}
