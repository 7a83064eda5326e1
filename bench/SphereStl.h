#pragma once
// Large meshes for the benchmarks that open the desktop program's projects:
// latitude-longitude spheres written as binary STL, sized like the meshes
// they replace.

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "MCS/geometry/SimpleMeshes.h"
#include "common/mesh/Mesh.h"
#include "common/mesh/StlTestFiles_test.h"

// A sphere of `rings` rings of `segments` facets (one triangle each at the
// poles), centred, of the radius given, as binary STL.
inline void writeSphereStl(const std::string& path, float radius, int rings, int segments) {
  const std::vector<glm::vec3> corners = mcs::sphereTriangles(radius, rings, segments);
  std::vector<kvr::test::Facet> facets(corners.size() / 3);
  for (std::size_t i = 0; i < facets.size(); ++i) facets[i] = {corners[3 * i], corners[3 * i + 1], corners[3 * i + 2]};
  kvr::test::writeFile(path, kvr::test::binaryStl(facets));
}

// The largest distance of an STL's vertices from the origin along an axis,
// as the program's own reader finds them.
inline float stlExtent(const std::string& path) {
  Mesh mesh;
  if (mesh.readStl(path)) throw std::runtime_error("cannot read " + path);
  float extent = 0;
  for (const float bound : mesh.getBounds(glm::mat4(1.0f))) extent = std::max(extent, std::fabs(bound));
  return extent;
}
