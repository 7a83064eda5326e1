// What a TIFF file's directories claim of memory, read from the file's own
// bytes before libtiff opens it. libtiff reads the values of every entry of a
// directory as it opens the directory (the arrays of strip or tile offsets and
// byte counts, 8 bytes an entry once read, among them): a header of a few
// bytes may claim hundreds of millions of them, and in a sparse file they are
// all "stored". Only the entries' counts are read here, never their values.

#include "TiffDetail.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>

namespace kvr::image {

namespace {

// The most directories walked: libtiff's own count is 65535 in classic files,
// and a chain that goes on is a loop or a claim no image of ours makes.
constexpr int kMostDirectories = 65536;

class FileBytes {
public:
  explicit FileBytes(int fd) : fd_(fd) {}
  bool read(std::uint64_t at, void* into, std::size_t size) const {
    return ::pread(fd_, into, size, static_cast<off_t>(at)) == static_cast<ssize_t>(size);
  }
  // An unsigned number of `size` bytes in the file's byte order.
  bool number(std::uint64_t at, int size, std::uint64_t& value) const {
    unsigned char bytes[8] = {};
    if (!read(at, bytes, static_cast<std::size_t>(size))) return false;
    value = 0;
    for (int i = 0; i < size; ++i) value |= std::uint64_t(bytes[bigEndian ? i : size - 1 - i]) << (8 * (size - 1 - i));
    return true;
  }
  bool bigEndian = false;

private:
  int fd_;
};

// What libtiff holds of one value of an entry's type once read: a byte of
// text or bytes, else at most 8 bytes (offsets and counts are widened to
// 64 bits, rationals to doubles).
std::uint64_t bytesPerValue(std::uint64_t type) {
  const bool bytes = type == 1 || type == 2 || type == 6 || type == 7;
  return bytes ? 1 : 8;
}

std::string tagName(std::uint64_t tag) {
  switch (tag) {
    case 273: return "its strip offsets";
    case 279: return "its strip byte counts";
    case 324: return "its tile offsets";
    case 325: return "its tile byte counts";
    default: return "its tag " + std::to_string(tag);
  }
}

// The fault of the directory at `at`, "" when it fits; `next` is the next
// directory's offset (0 at the end of the chain, or where it cannot be read).
std::string directoryFault(const FileBytes& file, bool big, std::uint64_t at, int index, std::uint64_t bound,
                           std::uint64_t& next) {
  next = 0;
  const int countSize = big ? 8 : 2, entrySize = big ? 20 : 12, valueCountSize = big ? 8 : 4;
  std::uint64_t entries = 0;
  if (!file.number(at, countSize, entries) || entries > 65535 * 16) return {};
  std::uint64_t claimed = 0, largest = 0, largestTag = 0, largestCount = 0;
  for (std::uint64_t e = 0; e < entries; ++e) {
    const std::uint64_t entry = at + std::uint64_t(countSize) + e * std::uint64_t(entrySize);
    std::uint64_t tag = 0, type = 0, count = 0;
    if (!file.number(entry, 2, tag) || !file.number(entry + 2, 2, type) ||
        !file.number(entry + 4, valueCountSize, count))
      return {};
    // A count beyond 2^56 is a claim of no value that libtiff takes either.
    const std::uint64_t bytes = count > (std::uint64_t(1) << 56) ? ~std::uint64_t(0) : count * bytesPerValue(type);
    claimed = bytes > ~std::uint64_t(0) - claimed ? ~std::uint64_t(0) : claimed + bytes;
    if (bytes > largest) largest = bytes, largestTag = tag, largestCount = count;
  }
  if (claimed > bound)
    return "its directory " + std::to_string(index) + " claims " + std::to_string(claimed) + " bytes (" +
           tagName(largestTag) + " hold " + std::to_string(largestCount) +
           " values), more than the " + std::to_string(bound) +
           " bytes a reader allows a directory";
  file.number(at + std::uint64_t(countSize) + entries * std::uint64_t(entrySize), big ? 8 : 4, next);
  return {};
}

}  // namespace

std::string directoryClaimFault(int fd, std::uint64_t bound) {
  struct stat status {};
  if (bound == 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return {};
  FileBytes file(fd);
  unsigned char header[4] = {};
  if (!file.read(0, header, sizeof header)) return {};
  if (header[0] != header[1] || (header[0] != 'I' && header[0] != 'M')) return {};
  file.bigEndian = header[0] == 'M';
  std::uint64_t version = 0, at = 0;
  file.number(2, 2, version);
  if (version != 42 && version != 43) return {};
  const bool big = version == 43;
  if (!file.number(big ? 8 : 4, big ? 8 : 4, at)) return {};
  std::set<std::uint64_t> seen;
  for (int index = 0; at != 0 && index < kMostDirectories && seen.insert(at).second; ++index) {
    std::uint64_t next = 0;
    if (std::string fault = directoryFault(file, big, at, index, bound, next); !fault.empty()) return fault;
    at = next;
  }
  return {};
}

}  // namespace kvr::image
