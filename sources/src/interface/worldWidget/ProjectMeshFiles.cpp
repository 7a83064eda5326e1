#include "interface/worldWidget/ProjectMeshFiles.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <array>
#include <fstream>

#include "common/core/Log.h"
#include "world/MeshAccount.h"

namespace fs = boost::filesystem;

bool filesHaveSameContent(const std::string& a, const std::string& b) {
  std::ifstream first(a, std::ios::binary | std::ios::ate);
  std::ifstream second(b, std::ios::binary | std::ios::ate);
  if (!first.is_open() || !second.is_open()) return false;
  const std::streamoff size = first.tellg();
  if (size < 0 || size != second.tellg()) return false;
  first.seekg(0);
  second.seekg(0);
  std::array<char, 65536> left{};
  std::array<char, 65536> right{};
  for (std::streamoff done = 0; done < size;) {
    const std::streamsize chunk = static_cast<std::streamsize>(std::min<std::streamoff>(left.size(), size - done));
    // A file that shrank since its size was taken reads short: unequal.
    if (!first.read(left.data(), chunk) || !second.read(right.data(), chunk)) return false;
    if (!std::equal(left.begin(), left.begin() + chunk, right.begin())) return false;
    done += chunk;
  }
  return true;
}

namespace {

// The key of a mesh copied to `destination` (a free name): the name there, or
// the path as given when the copy fails.
fs::path copyIntoDataFolder(const fs::path& given, const fs::path& destination) {
  KVR_LOG(info) << "Copying mesh data from " << given << " to " << destination;
  boost::system::error_code failure;
  fs::copy_file(given, destination, fs::copy_options::none, failure);
  if (failure) {
    KVR_LOG(error) << "Failed to copy mesh data from " << given << " to " << destination;
    return given;
  }
  // The project put it there: the sweep of unused meshes may take it back.
  meshaccount::recordPutIn(destination.parent_path(), {destination});
  return destination.filename();
}

}  // namespace

fs::path projectMeshKey(const fs::path& given, const fs::path& dataFolder, bool copy) {
  if (!copy) return given;
  fs::path key = given.filename();
  for (int i = 1;; ++i) {
    const fs::path destination = dataFolder / key;
    boost::system::error_code ignored;
    if (!fs::exists(destination, ignored)) return copyIntoDataFolder(given, destination);
    if (filesHaveSameContent(given.string(), destination.string())) return key;
    KVR_LOG(info) << "Mesh data from " << given << " has the same name but a different content as " << destination;
    key = given.stem().string() + "_" + std::to_string(i) + given.extension().string();
  }
}

MeshKeyFunction& meshKeyFunction() {
  static MeshKeyFunction function = projectMeshKey;
  return function;
}
