#include "runs/RunFiles.h"

#include "common/core/Errors.h"

#include <boost/filesystem/operations.hpp>


namespace fs = boost::filesystem;

namespace runs {

void createFolder(const std::string& folder, const std::string& what) {
  boost::system::error_code error;
  if (fs::is_directory(folder, error)) return;
  if (fs::exists(folder, error)) KVR_THROW(std::runtime_error, what + " " + folder + ": it is a file, not a folder");
  fs::create_directories(folder, error);
  if (error) KVR_THROW(std::runtime_error, what + " " + folder + ": " + error.message());
}

std::string underFolder(const std::string& base, const std::string& path) {
  const fs::path p(path);
  return p.is_absolute() ? path : (fs::path(base) / p).string();
}

}  // namespace runs
