#include "runs/RunFiles.h"

#include "common/core/Errors.h"

#include <boost/filesystem/operations.hpp>

#include <fstream>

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

void writeWholeFile(const std::string& path, const void* data, std::size_t bytes) {
  const std::string partial = path + ".part";
  std::string reason;
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out.is_open()) reason = "it cannot be created";
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(bytes));
    out.close();
    if (reason.empty() && out.fail()) reason = "writing " + std::to_string(bytes) + " bytes failed";
  }
  boost::system::error_code error;
  if (reason.empty()) {
    fs::rename(partial, path, error);
    if (error) reason = error.message();
  }
  if (reason.empty()) return;
  fs::remove(partial, error);
  KVR_THROW(std::runtime_error, "Cannot write the file " + path + ": " + reason);
}

}  // namespace runs
