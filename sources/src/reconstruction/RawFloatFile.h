#pragma once
// Headerless float32 files of the reconstruction (machine byte order): the mean
// flat/dark caches, the processed projections and the volume.

#include <cstdint>
#include <ostream>
#include <functional>
#include <string>
#include <vector>

namespace recon {

// Reads up to values.size() floats from the start of the file; returns how many
// were read (a short file leaves the rest untouched).
size_t readFloatsPrefix(const std::string& path, std::vector<float>& values);

// Reads `count` floats from float offset `offset`; throws std::runtime_error
// naming the operation and the file when the file is too short or unreadable.
void readFloatsAt(const std::string& operation, const std::string& path, uint64_t offset, size_t count,
                  float* out);

// Writes floats at float offset `offset` of the file open on `fd` (the
// descriptor of a file this program made, AtomicFile::descriptor), in place.
// Failures throw std::runtime_error naming the operation and `name`.
void writeFloatsAt(const std::string& operation, int fd, const std::string& name, uint64_t offset,
                   const float* values, size_t count);

// Gives the file open on `fd` a length of `bytes` bytes, zeros where it grows.
void giveSize(const std::string& operation, int fd, const std::string& name, uint64_t bytes);

// Writes the whole file under a temporary name and renames it into place, so a
// reader never takes a half-written file for a complete one.
void writeFloatsAtomically(const std::string& operation, const std::string& path, const std::vector<float>& values);

// A volume that grows slab by slab: `writeSlabs` streams it into a temporary
// file (through the descriptor that made it), which takes the name `path`
// only once complete. When `cancelled` says
// so afterwards, or `writeSlabs` throws, the temporary file goes and whatever
// `path` held before stays. True once the new volume has taken the name.
bool writeVolumeAtomically(const std::string& operation, const std::string& path,
                           const std::function<void(std::ostream&)>& writeSlabs,
                           const std::function<bool()>& cancelled);

}  // namespace recon
