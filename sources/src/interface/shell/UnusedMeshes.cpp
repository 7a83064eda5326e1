#include "interface/shell/UnusedMeshes.h"

#include "common/core/Log.h"
#include "world/World.h"

#include <boost/filesystem/operations.hpp>

#include <set>

namespace fs = boost::filesystem;

namespace unusedmeshes {
namespace {

// One spelling per file: links and ".." resolved where the file system can,
// the lexical form otherwise.
fs::path normalised(const fs::path& path) {
  boost::system::error_code error;
  const fs::path canonical = fs::weakly_canonical(path, error);
  return error ? path.lexically_normal() : canonical;
}

void addKeys(const ObjectSample& object, const fs::path& dataDirectory, std::vector<fs::path>& files) {
  for (const auto& entry : object.meshes) {
    files.push_back(dataDirectory / entry.first);
    if (entry.first.is_absolute()) files.push_back(entry.first);
  }
}

}  // namespace

void addFilesUsedBy(const World& world, const fs::path& dataDirectory, std::vector<fs::path>& files) {
  for (const SampleComponent& component : world.sampleComponents) {
    addKeys(component.objectSample, dataDirectory, files);
    for (const SampleSubComponent& sub : component.sampleSubComponents) addKeys(sub.objectSample, dataDirectory, files);
  }
}

void remove(const fs::path& dataDirectory, const std::vector<fs::path>& usedFiles) {
  std::set<fs::path> used;
  for (const fs::path& file : usedFiles) used.insert(normalised(file));

  // Listed first, deleted after: the walk must not see its own deletions.
  std::vector<fs::path> unused;
  boost::system::error_code error;
  for (fs::recursive_directory_iterator it(dataDirectory, fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error)) {
    const fs::path& file = it->path();
    boost::system::error_code statusError;
    if (fs::is_regular_file(file, statusError) && file.extension() == ".stl" && !used.count(normalised(file)))
      unused.push_back(file);
  }
  if (error && fs::exists(dataDirectory))
    KVR_LOG(warning) << "Project data directory not fully searched for unused meshes: " << error.message();

  for (const fs::path& file : unused) {
    KVR_LOG(info) << "Found unused mesh in project data directory: " << file;
    fs::remove(file, error);
    if (error) KVR_LOG(warning) << "Unused mesh " << file << " not removed: " << error.message();
  }
}

}  // namespace unusedmeshes
