#include "interface/shell/MeshCopies.h"

#include "common/core/Log.h"

#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;

namespace meshcopies {

QStringList copyInto(const std::vector<fs::path>& meshes, const fs::path& oldData, const fs::path& newData,
                     std::atomic<int>& done) {
  QStringList notCopied;
  for (const fs::path& source : meshes) {
    boost::system::error_code error;
    const bool exists = fs::exists(source, error);
    if (exists) {
      fs::path relative = source.lexically_relative(oldData);
      if (relative.empty() || *relative.begin() == "..") relative = source.filename();
      const fs::path target = newData / relative;
      // Save as into the project's own folder: the file is its own copy.
      if (!(fs::exists(target, error) && fs::equivalent(source, target, error))) {
        fs::create_directories(target.parent_path(), error);
        if (!error) fs::copy_file(source, target, fs::copy_option::overwrite_if_exists, error);
        if (error) {
          KVR_LOG(error) << "Cannot copy the mesh " << source << " to " << target << ": " << error.message();
          notCopied << QString::fromStdString(relative.generic_string());
        }
      }
    }
    done.fetch_add(1, std::memory_order_relaxed);
  }
  return notCopied;
}

Copier& copier() {
  static Copier current = copyInto;
  return current;
}

}  // namespace meshcopies
