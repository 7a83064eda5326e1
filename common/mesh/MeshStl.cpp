// STL reading for Mesh: the ASCII and the binary form of the format.

#include "Mesh.h"

#include "common/core/WholeNumber.h"

#include <boost/endian/conversion.hpp>
#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t headerBytes = 84;
constexpr std::size_t facetBytes = 50;
// Facets read per block: large enough for sequential disk speed, small enough
// (3.2 MB) to stay out of the peak memory of a huge file.
constexpr uint32_t facetsPerBlock = 65536;

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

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

}  // namespace

bool Mesh::readStl(const boost::filesystem::path& path) {
  triangles.clear();
  points.clear();
  std::ifstream text(path.string());
  if (!text) return true;
  // ASCII only when "solid" opens line 1 and "facet" opens line 2: binary
  // headers often begin with "solid" too.
  std::string line;
  if (std::getline(text, line) && firstWord(line) == "solid" && std::getline(text, line) &&
      firstWord(line) == "facet") {
    return readAsciiStl(text);
  }
  text.close();
  return readBinaryStl(path);
}

bool Mesh::readAsciiStl(std::istream& in) {
  MeshTriangle pending{};
  int corner = 0;
  std::string line;
  // Vertices group in threes across the whole file, whatever facet lines say.
  while (!abortRequested && std::getline(in, line)) {
    std::string_view words[4];
    const int count = splitWords(line, words, 4);
    if (count == 0 || words[0] != "vertex") continue;
    glm::vec4 p(0.0f, 0.0f, 0.0f, 1.0f);
    if (count < 4 || !parseFloat(words[1], p.x) || !parseFloat(words[2], p.y) || !parseFloat(words[3], p.z)) {
      return true;
    }
    pending[corner] = static_cast<uint32_t>(points.size());
    points.push_back(p);
    if (++corner == 3) {
      triangles.push_back(pending);
      corner = 0;
    }
  }
  return false;
}

bool Mesh::readBinaryStl(const boost::filesystem::path& path) {
  std::ifstream in(path.string(), std::ios::binary);
  char header[headerBytes];
  if (!in.read(header, headerBytes)) return true;
  uint32_t count;
  std::memcpy(&count, header + 80, 4);
  count = boost::endian::little_to_native(count);
  if (count > maxFacetCount) return true;
  // A short or lying file must fail here, before the count drives a reservation.
  boost::system::error_code ec;
  const uintmax_t fileSize = boost::filesystem::file_size(path, ec);
  if (ec || fileSize < headerBytes + facetBytes * uintmax_t(count)) return true;
  // More whole facets than announced: the count lies the other way, and the
  // facets it leaves out would leave holes in the surface.
  const uintmax_t stored = (fileSize - headerBytes) / facetBytes;
  if (stored > count) {
    readFault_ = "its header announces " + std::to_string(count) + " triangle(s), the file holds " +
                 std::to_string(stored);
    return true;
  }

  triangles.reserve(count);
  points.reserve(3 * std::size_t(count));
  std::vector<char> block(facetBytes * std::min(count, facetsPerBlock));
  for (uint32_t done = 0; done < count;) {
    const uint32_t n = std::min(count - done, facetsPerBlock);
    if (!in.read(block.data(), std::streamsize(facetBytes * n))) return true;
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
