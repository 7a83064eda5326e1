#pragma once
// Tiny STL files written by the mesh tests.

#include "common/testsupport/TempDir.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kvr::test {

using Facet = std::array<glm::vec3, 3>;

// Two facets sharing the edge (1,0,0)-(0,1,0).
inline std::vector<Facet> twoFacets() {
  return {Facet{glm::vec3(0, 0, 0), glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)},
          Facet{glm::vec3(1, 0, 0), glm::vec3(1, 1, 0), glm::vec3(0, 1, 0)}};
}

inline std::string vertexLine(const glm::vec3& v) {
  return "      vertex " + std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z) + "\n";
}

inline std::string asciiStl(const std::vector<Facet>& facets) {
  std::string text = "solid test\n";
  for (const Facet& f : facets) {
    text += "  facet normal 0 0 1\n    outer loop\n";
    for (const glm::vec3& v : f) text += vertexLine(v);
    text += "    endloop\n  endfacet\n";
  }
  return text + "endsolid test\n";
}

// `header` fills the start of the 80-byte header; `announced` overrides the
// facet count written at byte 80 (a lying file).
inline std::string binaryStl(const std::vector<Facet>& facets, const std::string& header = "",
                             int64_t announced = -1) {
  std::string bytes(80, ' ');
  bytes.replace(0, header.size(), header);
  const uint32_t count = announced < 0 ? uint32_t(facets.size()) : uint32_t(announced);
  bytes.append(reinterpret_cast<const char*>(&count), 4);
  for (const Facet& f : facets) {
    const float normalAndVertices[12] = {0, 0, 1, f[0].x, f[0].y, f[0].z, f[1].x, f[1].y, f[1].z, f[2].x, f[2].y, f[2].z};
    bytes.append(reinterpret_cast<const char*>(normalAndVertices), sizeof normalAndVertices);
    bytes.append(2, '\0');
  }
  return bytes;
}

// Writes the content to dir/name and returns the path text.
inline std::string writeMeshFile(const TempDir& dir, const std::string& name, const std::string& content) {
  const std::string path = dir.file(name);
  writeFile(path, content);
  return path;
}

}  // namespace kvr::test
