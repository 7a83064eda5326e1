#include "MeshManager.h"

#include "common/core/Errors.h"
#include "common/core/RegularFile.h"

#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;

namespace {

// An unreadable folder counts as holding nothing: the next candidate is tried.
// A link that leads nowhere is the project's own mesh all the same, and its
// read says so, instead of a built-in mesh of that name taking its place.
bool existsQuietly(const fs::path& path) { return kvr::somethingAt(path); }

}  // namespace

fs::path resolveMeshPath(const fs::path& key, const fs::path& dataDirectory, const fs::path& builtInMeshDirectory) {
  if (!dataDirectory.empty() && existsQuietly(dataDirectory / key)) return dataDirectory / key;
  if (!builtInMeshDirectory.empty() && existsQuietly(builtInMeshDirectory / key)) return builtInMeshDirectory / key;
  if (key.is_absolute()) return key;
  if (!dataDirectory.empty()) return dataDirectory / key;
  if (!builtInMeshDirectory.empty()) return builtInMeshDirectory / key;
  return key;
}

MeshManager& MeshManager::getInstance() {
  static MeshManager instance;
  return instance;
}

void MeshManager::reset(const fs::path& dataDirectory, const fs::path& builtInMeshDirectory) {
  std::map<fs::path, std::shared_ptr<Mesh>> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dropped.swap(meshes_);
    dataDirectory_ = dataDirectory;
    builtInMeshDirectory_ = builtInMeshDirectory;
  }
  // The last shares of big meshes are released here, outside the lock.
}

std::shared_ptr<Mesh> MeshManager::addMesh(const fs::path& key) {
  bool added = false;
  std::shared_ptr<Mesh> mesh = getOrAddMesh(key, added);
  if (!added)
    KVR_THROW(std::runtime_error, "Mesh already exists into mesh manager database " + kvr::excerpt(key.string()));
  return mesh;
}

std::shared_ptr<Mesh> MeshManager::getOrAddMesh(const fs::path& key, bool& added) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto [entry, inserted] = meshes_.try_emplace(key);
  if (inserted) entry->second = std::make_shared<Mesh>();
  added = inserted;
  return entry->second;
}

bool MeshManager::hasMesh(const fs::path& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return meshes_.count(key) != 0;
}

std::shared_ptr<Mesh> MeshManager::getMesh(const fs::path& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto entry = meshes_.find(key);
  return entry == meshes_.end() ? nullptr : entry->second;
}

std::vector<fs::path> MeshManager::getMeshPaths() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<fs::path> paths;
  paths.reserve(meshes_.size());
  for (const auto& entry : meshes_) paths.push_back(dataDirectory_ / entry.first);
  return paths;
}

fs::path MeshManager::getDataDirectory() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dataDirectory_;
}

fs::path MeshManager::getBuiltInMeshDirectory() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return builtInMeshDirectory_;
}

fs::path MeshManager::resolveMeshPath(const fs::path& key) const {
  fs::path data, builtIn;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    data = dataDirectory_;
    builtIn = builtInMeshDirectory_;
  }
  // File-system probes run outside the lock; they may be slow on network drives.
  return ::resolveMeshPath(key, data, builtIn);
}
