// Meshes, bounding box and identity hash of a sample object.

#include "ObjectSample.h"

#include "common/core/Errors.h"
#include "common/core/Log.h"
#include "world/records/RecordHash.h"

#include <algorithm>
#include <cfloat>
#include <sstream>

void ObjectSample::addMesh(const boost::filesystem::path& path, const std::shared_ptr<Mesh>& mesh) {
  // Checked first because emplace on a present key would silently keep the old mesh and drop the
  // new one.
  if (hasMesh(path))
    KVR_THROW(std::runtime_error, "Mesh with file path " + kvr::excerpt(path.string()) + " already exist");
  meshes.emplace(path, mesh);
}

void ObjectSample::removeMesh(const boost::filesystem::path& path) {
  if (!hasMesh(path))
    KVR_THROW(std::runtime_error, "Mesh with file path " + kvr::excerpt(path.string()) + " does not exist");
  meshes.erase(path);
}

bool ObjectSample::hasMesh(const boost::filesystem::path& path) const { return meshes.count(path) != 0; }

bool ObjectSample::isLoaded() const {
  // During a hand-over the map may still lack meshes, so even an empty or fully loaded one does
  // not count as loaded.
  if (*handOvers_ > 0) return false;
  return std::all_of(meshes.begin(), meshes.end(), [](const auto& entry) { return entry.second->loaded.load(); });
}

std::shared_ptr<void> ObjectSample::holdLoading() const {
  std::shared_ptr<std::atomic<int>> count = handOvers_;
  // Counted before the pointer is built, since a shared_ptr constructor that fails calls the
  // deleter, which then takes this step back.
  ++*count;
  // The pointer returned owns no memory; its deleter only lowers the count. Capturing count by
  // value keeps the counter alive even if the object goes first. With two holds out, the count
  // reaches 0 only when both are dropped.
  return std::shared_ptr<void>(count.get(), [count](void*) { --*count; });
}

std::vector<double> ObjectSample::getBoundingBox() const {
  if (meshes.empty()) return std::vector<double>(6, 0.0);
  // Meshes are single precision; the box is taken in the precision the
  // renderer uses to place them.
  const glm::mat4 m(getTransform());
  // Starts inverted so that the first loaded mesh replaces every bound: min(DBL_MAX, -0.01) is
  // -0.01.
  std::vector<double> box{DBL_MAX, -DBL_MAX, DBL_MAX, -DBL_MAX, DBL_MAX, -DBL_MAX};
  for (const auto& [path, mesh] : meshes) {
    if (!mesh->loaded) continue;  // a mesh still being read by a worker has no extent yet
    const std::vector<float> b = mesh->getBounds(m);
    for (int axis = 0; axis < 3; ++axis) {
      box[2 * axis] = std::min(box[2 * axis], double(b[2 * axis]));
      box[2 * axis + 1] = std::max(box[2 * axis + 1], double(b[2 * axis + 1]));
    }
  }
  return box;
}

std::vector<double> ObjectSample::getCenter() const {
  const std::vector<double> box = getBoundingBox();
  std::ostringstream line;
  line << "bbox ";
  for (double value : box) line << value;
  KVR_LOG(debug) << line.str();
  // Without meshes, or with none loaded, this is the origin: the inverted bounds cancel out in
  // each sum.
  return {(box[0] + box[1]) / 2, (box[2] + box[3]) / 2, (box[4] + box[5]) / 2};
}

std::vector<double> ObjectSample::getCentroid(bool transformed) const {
  glm::vec4 sum(0.0f);
  float count = 0.0f;
  for (const auto& [path, mesh] : meshes) {
    if (!mesh->loaded) continue;
    const float points = float(mesh->points.size());
    // Weighting by points: 100 points centred at x = 0 and 300 at x = 4 give 1200 / 400 = 3.
    sum += mesh->getCentroid() * points;
    count += points;
  }
  // Without any loaded point there is no centroid; the origin is the neutral answer.
  if (count == 0.0f) return std::vector<double>(3, 0.0);
  glm::dvec4 c(sum / count);
  if (transformed) c = getTransform() * c;
  return {c.x / c.w, c.y / c.w, c.z / c.w};
}

// Colour, display mode, visibility and uuid stay out, so changing them keeps the hash.
uint64_t ObjectSample::hash() const {
  uint64_t h = recordhash::ofDouble(density);
  for (const glm::dvec3* v : {&translation, &rotation, &scale})
    for (int i = 0; i < 3; ++i) h = recordhash::combine(h, recordhash::ofDouble((*v)[i]));
  // The map is ordered by path, so the order in which meshes were added has no effect.
  for (const auto& [path, mesh] : meshes) {
    h = recordhash::combine(h, recordhash::ofString(path.string()));
    h = recordhash::combine(h, mesh->getHash());
  }
  if (material) h = recordhash::combine(h, materialHash());
  return h;
}
