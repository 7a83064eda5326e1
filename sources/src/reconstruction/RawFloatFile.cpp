/*
 * Reads and writes raw float32 values, taking offsets in floats and turning them into bytes here.
 * Each read opens the file anew, so calls share no stream position. In-place writes and resizing
 * work on an open descriptor, while whole files and volumes go through the atomic writers. A
 * prefix read reports a short file by its count, whereas positioned reads, positioned writes and
 * resizing throw through one shared helper.
 */
#include "RawFloatFile.h"

#include "common/core/Errors.h"
#include "common/core/RegularFile.h"
#include "common/image/AtomicFile.h"

#include <unistd.h>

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
  // A file that cannot be opened gives 0 instead of an exception, and the division drops a
  // trailing partial float: 10 bytes count as 2 values.
  return size_t(in.gcount()) / sizeof(float);
}

void readFloatsAt(const std::string& operation, const std::string& path, uint64_t offset, size_t count,
                  float* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fileFailure(operation, "open", path);
  in.seekg(std::streamoff(offset * sizeof(float)));
  in.read(reinterpret_cast<char*>(out), std::streamsize(count * sizeof(float)));
  // Seeking past the end need not fail by itself, so the byte count after the read is what proves
  // the whole range was there.
  if (!in || size_t(in.gcount()) != count * sizeof(float)) {
    fileFailure(operation, "read " + std::to_string(count) + " values at value " + std::to_string(offset) + " of",
                path);
  }
}

// Both write through the descriptor of the file made for them (AtomicFile),
// never through whatever stands at its name since.
void writeFloatsAt(const std::string& operation, int fd, const std::string& name, uint64_t offset,
                   const float* values, size_t count) {
  if (!kvr::writeAllAt(fd, values, count * sizeof(float), offset * sizeof(float)))
    fileFailure(operation, "write", name + ": " + kvr::lastWriteFailure());
}

void giveSize(const std::string& operation, int fd, const std::string& name, uint64_t bytes) {
  if (::ftruncate(fd, off_t(bytes)) != 0)
    fileFailure(operation, "give " + std::to_string(bytes) + " bytes to", name + ": " + kvr::lastWriteFailure());
}

void writeFloatsAtomically(const std::string& operation, const std::string& path,
                           const std::vector<float>& values) {
  kvr::writeBytesAtomically(path, operation, values.data(), values.size() * sizeof(float), kvr::LinkAtTarget::replace);
}

bool writeVolumeAtomically(const std::string& operation, const std::string& path,
                           const std::function<void(std::ostream&)>& writeSlabs,
                           const std::function<bool()>& cancelled) {
  // The last argument answers whether to keep the result, so the caller's cancelled answer is
  // negated.
  return kvr::writeStreamAtomically(path, operation, writeSlabs, std::ios::binary, kvr::LinkAtTarget::replace,
                                    [&cancelled] { return !cancelled(); });
}

}  // namespace recon
