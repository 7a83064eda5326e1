#include "interface/worldWidget/ProjectMeshFiles.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <array>

#include "common/core/Log.h"
#include "common/core/UserMessage.h"
#include "common/core/RegularFile.h"
#include "world/MeshAccount.h"

#include <sys/stat.h>

namespace fs = boost::filesystem;

bool filesHaveSameContent(const std::string& a, const std::string& b) {
  // Regular files only, opened without waiting: a pipe would hold the copy's thread.
  const kvr::Descriptor first(kvr::openRegularFile(a)), second(kvr::openRegularFile(b));
  struct stat one {}, two {};
  if (first.fd() < 0 || second.fd() < 0 || ::fstat(first.fd(), &one) != 0 || ::fstat(second.fd(), &two) != 0 ||
      one.st_size != two.st_size)
    return false;
  std::array<char, 65536> left{};
  std::array<char, 65536> right{};
  for (;;) {
    const long long got = kvr::readUpTo(first.fd(), left.data(), left.size());
    // A file that changed since its size was taken reads otherwise: unequal.
    if (got < 0 || kvr::readUpTo(second.fd(), right.data(), right.size()) != got) return false;
    if (!std::equal(left.begin(), left.begin() + got, right.begin())) return false;
    if (got < static_cast<long long>(left.size())) return true;
  }
}

namespace {

// The key of a mesh copied to `destination` (a free name): the name there, or
// the path as given when the copy fails.
fs::path copyIntoDataFolder(const fs::path& given, const fs::path& destination) {
  KVR_LOG(info) << "Copying mesh data from " << kvr::quotedPath(given) << " to " << kvr::quotedPath(destination);
  boost::system::error_code failure;
  fs::copy_file(given, destination, fs::copy_options::none, failure);
  if (failure) {
    KVR_LOG(error) << "Failed to copy mesh data from " << kvr::quotedPath(given) << " to "
                   << kvr::quotedPath(destination);
    return given;
  }
  // The project put it there: the sweep of unused meshes may take it back.
  meshaccount::recordPutIn(destination.parent_path(), {destination});
  return destination.filename();
}

}  // namespace

fs::path projectMeshKey(const fs::path& given, const fs::path& dataFolder, bool copy) {
  // What is no regular file is not copied: the mesh reader refuses it, naming it.
  if (!copy || !kvr::notARegularFile(given).empty()) return given;
  fs::path key = given.filename();
  for (int i = 1;; ++i) {
    const fs::path destination = dataFolder / key;
    boost::system::error_code ignored;
    if (!fs::exists(destination, ignored)) return copyIntoDataFolder(given, destination);
    if (filesHaveSameContent(given.string(), destination.string())) return key;
    KVR_LOG(info) << "Mesh data from " << kvr::quotedPath(given) << " has the same name but a different content as "
                  << kvr::quotedPath(destination);
    key = given.stem().string() + "_" + std::to_string(i) + given.extension().string();
  }
}

MeshKeyFunction& meshKeyFunction() {
  static MeshKeyFunction function = projectMeshKey;
  return function;
}
