#include "RawFloatFile.h"

#include "common/core/Errors.h"
#include "common/image/AtomicFile.h"

#include <boost/filesystem.hpp>

#include <fstream>

namespace recon {
namespace {

[[noreturn]] void fileFailure(const std::string& operation, const std::string& what, const std::string& path) {
  KVR_THROW(std::runtime_error, operation + ": cannot " + what + " " + kvr::excerpt(path));
}

}  // namespace

size_t readFloatsPrefix(const std::string& path, std::vector<float>& values) {
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(values.data()), std::streamsize(values.size() * sizeof(float)));
  return size_t(in.gcount()) / sizeof(float);
}

void readFloatsAt(const std::string& operation, const std::string& path, uint64_t offset, size_t count,
                  float* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fileFailure(operation, "open", path);
  in.seekg(std::streamoff(offset * sizeof(float)));
  in.read(reinterpret_cast<char*>(out), std::streamsize(count * sizeof(float)));
  if (!in || size_t(in.gcount()) != count * sizeof(float)) {
    fileFailure(operation, "read " + std::to_string(count) + " values at value " + std::to_string(offset) + " of",
                path);
  }
}

void writeFloatsAt(const std::string& operation, const std::string& path, uint64_t offset, const float* values,
                   size_t count) {
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  if (!out) fileFailure(operation, "open for writing", path);
  out.seekp(std::streamoff(offset * sizeof(float)));
  out.write(reinterpret_cast<const char*>(values), std::streamsize(count * sizeof(float)));
  out.flush();
  if (!out) fileFailure(operation, "write", path);
}

void createSizedFile(const std::string& operation, const std::string& path, uint64_t bytes) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) fileFailure(operation, "create", path);
  }
  boost::system::error_code error;
  boost::filesystem::resize_file(path, bytes, error);
  if (error) fileFailure(operation, "give " + std::to_string(bytes) + " bytes to", path);
}

void writeFloatsAtomically(const std::string& operation, const std::string& path,
                           const std::vector<float>& values) {
  kvr::writeBytesAtomically(path, operation, values.data(), values.size() * sizeof(float), kvr::LinkAtTarget::replace);
}

void writeVolumeAtomically(const std::string& operation, const std::string& path,
                           const std::function<void(std::ofstream&)>& writeSlabs,
                           const std::function<bool()>& cancelled) {
  kvr::AtomicFile file(path, kvr::LinkAtTarget::replace);
  std::ofstream out(file.temporary().native(), std::ios::binary | std::ios::trunc);
  if (!out) fileFailure(operation, "create", path);
  writeSlabs(out);
  if (cancelled()) return;
  out.close();
  if (!out) fileFailure(operation, "write", path);
  file.commit(operation);
}

}  // namespace recon
