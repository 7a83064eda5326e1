#pragma once
// The process-wide registry of triangle meshes: each mesh path, as the project
// or the user names it, maps to one shared Mesh, so a file used by several
// components and by every copy of the World is read and held once.
//
// Keys are kept exactly as registered (relative names as written in the project
// file, or paths the user chose), ordered and matched by the path's own
// element-wise, case-sensitive comparison. The registry is reached from the GUI
// thread, the project-loading thread, mesh read workers and timers while a
// modal dialog runs, so every member takes one lock.

#include "Mesh.h"

#include <boost/filesystem/path.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

// The file a mesh key names: the project's data folder joined with the key when
// anything stands there (a link that leads nowhere included), else the
// built-in mesh folder joined with the key when that does. A project's own
// mesh thus wins over a built-in mesh of the same name. Found in neither, an
// absolute key is the file as written, and a relative one the data folder's
// (the built-in folder's without a data folder): a read then says it is
// missing there, and no file of that name in the folder the program was
// started from takes its place. Only with neither folder is a relative key
// left as written. Every reader of mesh files resolves through this one
// function. Joining appends the key even when it is absolute.
boost::filesystem::path resolveMeshPath(const boost::filesystem::path& key,
                                        const boost::filesystem::path& dataDirectory,
                                        const boost::filesystem::path& builtInMeshDirectory);

class MeshManager {
public:
  static MeshManager& getInstance();

  MeshManager(const MeshManager&) = delete;
  MeshManager& operator=(const MeshManager&) = delete;

  // Drops every entry (meshes held elsewhere live on), then points the registry
  // at a project: "<project>/data" and "<resources>/meshes".
  void reset(const boost::filesystem::path& dataDirectory, const boost::filesystem::path& builtInMeshDirectory);

  // Registers a new, empty, not loaded mesh under the key; the caller reads it.
  // A key already registered throws std::runtime_error and keeps the first mesh.
  std::shared_ptr<Mesh> addMesh(const boost::filesystem::path& key);
  // The registered mesh, or a new one registered when the key is free: the
  // test-and-add of hasMesh and addMesh as one step. `added` tells which.
  std::shared_ptr<Mesh> getOrAddMesh(const boost::filesystem::path& key, bool& added);
  bool hasMesh(const boost::filesystem::path& key) const;
  // Null when the key is not registered.
  std::shared_ptr<Mesh> getMesh(const boost::filesystem::path& key) const;
  // dataDirectory joined with every key, in key order (also for meshes that
  // failed to read).
  std::vector<boost::filesystem::path> getMeshPaths() const;

  boost::filesystem::path getDataDirectory() const;
  boost::filesystem::path getBuiltInMeshDirectory() const;
  // resolveMeshPath with this registry's two folders.
  boost::filesystem::path resolveMeshPath(const boost::filesystem::path& key) const;

private:
  MeshManager() = default;

  mutable std::mutex mutex_;
  boost::filesystem::path dataDirectory_;
  boost::filesystem::path builtInMeshDirectory_;
  std::map<boost::filesystem::path, std::shared_ptr<Mesh>> meshes_;
};
