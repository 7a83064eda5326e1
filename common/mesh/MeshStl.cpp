// STL reading for Mesh: the ASCII and the binary form of the format.

#include "Mesh.h"

#include "common/core/MemoryRoom.h"
#include "common/core/NumericUtils.h"
#include "common/core/RegularFile.h"
#include "common/core/UserMessage.h"
#include "common/core/UserFiles.h"
#include "common/core/WholeNumber.h"

#include <boost/endian/conversion.hpp>
#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t headerBytes = 84;
constexpr std::size_t facetBytes = 50;
// Facets read per block: large enough for sequential disk speed, small enough
// (3.2 MB) to stay out of the peak memory of a huge file.
constexpr uint32_t facetsPerBlock = 65536;
// What is looked at to tell ASCII from binary, and read at a time after it.
constexpr std::size_t kHeadBytes = 65536;

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// What the system says of the last failed call, taken at once.
std::string systemFault() {
  const int error = errno;
  return std::string("it cannot be read: ") + std::strerror(error);
}

// Splits at white space into at most `maxWords` words; returns how many.
int splitWords(std::string_view line, std::string_view* words, int maxWords) {
  int count = 0;
  std::size_t i = 0;
  while (count < maxWords) {
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i == line.size()) break;
    const std::size_t start = i;
    while (i < line.size() && !isBlank(line[i])) ++i;
    words[count++] = line.substr(start, i - start);
  }
  return count;
}

std::string_view firstWord(std::string_view line) {
  std::string_view word;
  return splitWords(line, &word, 1) == 1 ? word : std::string_view();
}

bool parseFloat(std::string_view word, float& value) { return parseWholeNumber(word, value) == std::errc(); }

float littleEndianFloat(const char* bytes) {
  uint32_t bits;
  std::memcpy(&bits, bytes, 4);
  bits = boost::endian::little_to_native(bits);
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

// ASCII only when "solid" opens line 1 and "facet" opens line 2: binary
// headers often begin with "solid" too. A second line that runs to the end of
// a full head is beyond any ASCII line and proves nothing.
bool isAsciiHead(const std::string& head) {
  const std::size_t first = head.find('\n');
  if (first == std::string::npos || firstWord(std::string_view(head).substr(0, first)) != "solid") return false;
  const std::size_t second = head.find('\n', first + 1);
  if (second == std::string::npos && head.size() == kHeadBytes) return false;
  const std::size_t end = second == std::string::npos ? head.size() : second;
  return firstWord(std::string_view(head).substr(first + 1, end - first - 1)) == "facet";
}

// A file that opens with the word "solid" in any case, which the rule above
// did not take for ASCII STL, was read as binary: a refusal of it says so, and
// what the ASCII form must hold.
std::string binaryNote(const std::string& head) {
  std::string word(firstWord(std::string_view(head).substr(0, std::min(head.find('\n'), head.size()))));
  for (char& c : word) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (word != "solid") return std::string();
  return "; it was read as a binary STL file, since an ASCII one begins with a line \"solid ...\" followed by a "
         "line \"facet ...\"";
}

// The lines of an ASCII file, a buffer at a time from after its head: a line
// beyond the bound is refused from the bytes read so far, never kept whole.
class StlLines {
public:
  StlLines(int fd, std::string head) : fd_(fd), buffer_(std::move(head)), ended_(buffer_.size() < kHeadBytes) {}

  // The next line without its line break; false at the end of the file, or
  // when a line is too long or reading failed (fault() says which).
  bool next(std::string_view& line) {
    for (;;) {
      const std::size_t end = buffer_.find('\n', at_);
      if (end != std::string::npos || ended_) {
        if (end == std::string::npos && at_ == buffer_.size()) return false;
        const std::size_t stop = end == std::string::npos ? buffer_.size() : end;
        line = std::string_view(buffer_).substr(at_, stop - at_);
        at_ = end == std::string::npos ? stop : end + 1;
        return withinBound(line.size());
      }
      if (!withinBound(buffer_.size() - at_) || !refill()) return false;
      --number_;  // the line is not over yet
    }
  }
  const std::string& fault() const { return fault_; }
  // The number of the line last given, from 1.
  std::size_t number() const { return number_; }

private:
  bool withinBound(std::size_t length) {
    ++number_;
    if (length <= kvr::bounds::stlMesh.maxLine) return true;
    const std::string bound = bytesText(double(kvr::bounds::stlMesh.maxLine)).toStdString();
    fault_ = "its line " + std::to_string(number_) + " is more than " + bound +
             " long, and a line of an ASCII STL file is at most " + bound;
    return false;
  }
  bool refill() {
    buffer_.erase(0, at_);
    at_ = 0;
    const std::size_t before = buffer_.size();
    buffer_.resize(before + kHeadBytes);
    const long long got = kvr::readUpTo(fd_, buffer_.data() + before, kHeadBytes);
    if (got < 0) fault_ = systemFault();
    buffer_.resize(before + std::size_t(std::max(got, 0LL)));
    ended_ = got < static_cast<long long>(kHeadBytes);
    return got >= 0;
  }

  int fd_;
  std::string buffer_;
  std::size_t at_ = 0;
  std::size_t number_ = 0;
  bool ended_;
  std::string fault_;
};

}  // namespace

bool Mesh::readStl(const boost::filesystem::path& path) {
  triangles.clear();
  points.clear();
  std::string why;
  const kvr::Descriptor file(kvr::openRegularFile(path, &why));
  if (file.fd() < 0) {
    readFault_ = "it " + why;
    return true;
  }
  struct stat status {};
  if (::fstat(file.fd(), &status) != 0) {
    readFault_ = systemFault();
    return true;
  }
  // Only a head is looked at to tell the two forms apart: a file without a
  // line break (a sparse gigabyte) is not read whole for its first line.
  std::string head(kHeadBytes, '\0');
  const long long got = kvr::readUpTo(file.fd(), head.data(), head.size());
  if (got < 0) {
    readFault_ = systemFault();
    return true;
  }
  head.resize(std::size_t(got));
  if (isAsciiHead(head)) return readAsciiStl(file.fd(), std::move(head));
  return readBinaryStl(file.fd(), head, std::uint64_t(std::max<off_t>(status.st_size, 0)));
}

namespace {

// The facet being read from an ASCII file: its line, and the vertices read of it.
struct OpenFacet {
  std::size_t line = 0;  // 0: no facet is open
  int vertices = 0;
  MeshTriangle corners{};
};

// Why a facet is refused, after "it" in a message; `how` it ends, then
// after how many vertices when `counted`.
std::string facetFault(const OpenFacet& facet, const std::string& how, bool counted = true) {
  const std::string vertices = std::to_string(facet.vertices) + (facet.vertices == 1 ? " vertex" : " vertices");
  return "its facet of line " + std::to_string(facet.line) + " " + how + (counted ? " after " + vertices : "") +
         ", and a facet of an ASCII STL file is three vertex lines closed by an endfacet line";
}

}  // namespace

// Each facet is read from its own lines: "facet" opens it, "endfacet" closes
// it, and the three vertex lines between them are its triangle. A facet of
// any other count of vertices, or one left open, is refused naming its line:
// grouping the vertices in threes across facets would shift every later
// triangle by the vertices a short one lacks.
bool Mesh::readAsciiStl(int fd, std::string head) {
  StlLines lines(fd, std::move(head));
  OpenFacet facet;
  // A refused file leaves nothing of what was read before its fault.
  const auto refuse = [this](std::string why) {
    readFault_ = std::move(why);
    triangles.clear();
    points.clear();
    return true;
  };
  std::string_view line;
  while (!abortRequested && lines.next(line)) {
    std::string_view words[4];
    const int count = splitWords(line, words, 4);
    if (count == 0) continue;
    const std::string lineNumber = std::to_string(lines.number());
    if (words[0] == "facet" || words[0] == "endsolid") {
      if (facet.line != 0)
        return refuse(facetFault(facet, "is cut short at line " + lineNumber + " by " + std::string(words[0])));
      if (words[0] == "facet") facet = OpenFacet{lines.number()};
      continue;
    }
    if (words[0] == "endfacet") {
      if (facet.line == 0) continue;  // a second endfacet line closes nothing more
      if (facet.vertices != 3) return refuse(facetFault(facet, "ends at line " + lineNumber));
      if (triangles.size() == triangles.capacity() && !roomForMore()) return refuse(readFault_);
      triangles.push_back(facet.corners);
      facet = OpenFacet{};
      continue;
    }
    if (words[0] != "vertex") continue;
    if (facet.line == 0) return refuse("its line " + lineNumber + " is a vertex outside any facet: " + kvr::excerpt(line));
    if (facet.vertices == 3) return refuse(facetFault(facet, "has a fourth vertex at line " + lineNumber, false));
    glm::vec4 p(0.0f, 0.0f, 0.0f, 1.0f);
    if (count < 4 || !parseFloat(words[1], p.x) || !parseFloat(words[2], p.y) || !parseFloat(words[3], p.z))
      return refuse("its line " + lineNumber + " is not a vertex of three numbers: " + kvr::excerpt(line));
    if (points.size() == points.capacity() && !roomForMore()) return refuse(readFault_);
    facet.corners[facet.vertices++] = static_cast<uint32_t>(points.size());
    points.push_back(p);
  }
  if (!lines.fault().empty()) return refuse(lines.fault());
  // An abort keeps the whole facets read so far: no point without its triangle.
  if (abortRequested) {
    points.resize(3 * triangles.size());
    return false;
  }
  if (facet.line != 0)
    return refuse(facetFault(facet, "is cut short by the end of the file at line " + std::to_string(lines.number())));
  return false;
}

// The lists grow by steps, each held first against the most triangles a
// mesh may have and against the memory left, so that a huge file is refused
// with a word, not ended by the kernel in a control group.
bool Mesh::roomForMore() {
  if (triangles.size() >= maxFacetCount) {
    readFault_ = "it holds more than " + std::to_string(maxFacetCount) + " triangles";
    return false;
  }
  const std::size_t facets = std::max<std::size_t>(2 * triangles.capacity(), facetsPerBlock);
  if (!roomFor(facets)) return false;
  triangles.reserve(facets);
  points.reserve(3 * facets);
  return true;
}

bool Mesh::roomFor(std::uint64_t facets) {
  const std::string shortfall = kvr::roomShortfall(double(facets) * double(kBytesPerTriangle));
  if (shortfall.empty()) return true;
  readFault_ = "its " + std::to_string(facets) + " triangles need " + shortfall;
  return false;
}

bool Mesh::readBinaryStl(int fd, const std::string& head, std::uint64_t fileSize) {
  const std::string asText = binaryNote(head);
  if (head.size() < headerBytes) {
    readFault_ = "it is not an STL mesh: it is " + std::to_string(fileSize) +
                 " bytes long, shorter than the 84-byte header of a binary STL file" + asText;
    return true;
  }
  uint32_t count;
  std::memcpy(&count, head.data() + 80, 4);
  count = boost::endian::little_to_native(count);
  if (count > maxFacetCount) {
    readFault_ = "its header announces " + std::to_string(count) + " triangles, more than the " +
                 std::to_string(maxFacetCount) + " a mesh may have" + asText;
    return true;
  }
  // A short or lying file must fail here, before the count drives a reservation.
  const std::uint64_t needed = headerBytes + facetBytes * std::uint64_t(count);
  if (fileSize < needed) {
    readFault_ = "its header announces " + std::to_string(count) + " triangle(s), the file holds " +
                 std::to_string((std::max<std::uint64_t>(fileSize, headerBytes) - headerBytes) / facetBytes) +
                 " in its " + std::to_string(fileSize) + " bytes" + asText;
    return true;
  }
  // More whole facets than announced: the count lies the other way, and the
  // facets it leaves out would leave holes in the surface.
  const std::uint64_t stored = (fileSize - headerBytes) / facetBytes;
  if (stored > count) {
    readFault_ = "its header announces " + std::to_string(count) + " triangle(s), the file holds " +
                 std::to_string(stored);
    return true;
  }
  if (!roomFor(count)) return true;
  if (::lseek(fd, off_t(headerBytes), SEEK_SET) < 0) {
    readFault_ = systemFault();
    return true;
  }

  triangles.reserve(count);
  points.reserve(3 * std::size_t(count));
  std::vector<char> block(facetBytes * std::min(count, facetsPerBlock));
  for (uint32_t done = 0; done < count;) {
    const uint32_t n = std::min(count - done, facetsPerBlock);
    const long long got = kvr::readUpTo(fd, block.data(), facetBytes * n);
    if (got < 0) {
      readFault_ = systemFault();
      return true;
    }
    if (got != static_cast<long long>(facetBytes * n)) {
      // Shorter than when its size was looked at: changed while it is read.
      readFault_ = "it ends before its triangle " + std::to_string(done + std::uint64_t(got) / facetBytes + 1) +
                   " of " + std::to_string(count) + ": it was changed while it was read";
      return true;
    }
    for (uint32_t i = 0; i < n; ++i) {
      if (abortRequested) return false;
      const char* facet = block.data() + facetBytes * i + 12;  // the normal is not used
      const uint32_t first = static_cast<uint32_t>(points.size());
      for (int k = 0; k < 3; ++k) {
        const char* v = facet + 12 * k;
        points.emplace_back(littleEndianFloat(v), littleEndianFloat(v + 4), littleEndianFloat(v + 8), 1.0f);
      }
      triangles.push_back({first, first + 1, first + 2});
    }
    done += n;
  }
  return false;
}
