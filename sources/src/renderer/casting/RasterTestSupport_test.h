#pragma once
// Meshes and set-ups of the mesh projection tests and benchmarks. Meshes are
// built in memory, three points per triangle as read from STL, in
// millimetres (the objects' default scale turns them into metres).

#include "common/mesh/Mesh.h"
#include "ProjectionScreen.h"
#include "world/World.h"

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace raster::test {

inline void addTriangle(Mesh& mesh, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
  const uint32_t first = static_cast<uint32_t>(mesh.points.size());
  for (const glm::vec3& p : {a, b, c}) mesh.points.emplace_back(p, 1.0f);
  mesh.triangles.push_back({first, first + 1, first + 2});
}

// Axis-aligned box, two triangles per face, outward facing.
inline std::shared_ptr<Mesh> makeBox(const glm::vec3& lo, const glm::vec3& hi) {
  auto mesh = std::make_shared<Mesh>();
  const auto corner = [&](int i) { return glm::vec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z); };
  const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& f : faces) {
    addTriangle(*mesh, corner(f[0]), corner(f[1]), corner(f[2]));
    addTriangle(*mesh, corner(f[0]), corner(f[2]), corner(f[3]));
  }
  mesh->loaded = true;
  return mesh;
}

inline std::shared_ptr<Mesh> makeCube(float half) { return makeBox(glm::vec3(-half), glm::vec3(half)); }

// Latitude-longitude sphere with vertices on the sphere; about 2 * rings *
// segments triangles.
inline std::shared_ptr<Mesh> makeSphere(const glm::vec3& centre, float radius, int rings, int segments) {
  auto mesh = std::make_shared<Mesh>();
  const double pi = 3.14159265358979323846;
  const auto at = [&](int i, int j) {
    const double theta = pi * i / rings, phi = 2.0 * pi * j / segments;
    return centre + radius * glm::vec3(glm::dvec3(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                                                  std::cos(theta)));
  };
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      if (i > 0) addTriangle(*mesh, at(i, j), at(i + 1, j), at(i, j + 1));
      if (i + 1 < rings) addTriangle(*mesh, at(i, j + 1), at(i + 1, j), at(i + 1, j + 1));
    }
  mesh->loaded = true;
  return mesh;
}

// Subdivided icosahedron with vertices on the sphere, as the built-in sphere
// mesh is made: 20 * 4^subdivisions triangles.
inline std::shared_ptr<Mesh> makeIcosphere(float radius, int subdivisions) {
  using Tri = std::array<glm::dvec3, 3>;
  const double p = (1.0 + std::sqrt(5.0)) / 2.0;
  const glm::dvec3 v[12] = {{-1, p, 0}, {1, p, 0}, {-1, -p, 0}, {1, -p, 0}, {0, -1, p}, {0, 1, p},
                            {0, -1, -p}, {0, 1, -p}, {p, 0, -1}, {p, 0, 1}, {-p, 0, -1}, {-p, 0, 1}};
  const int f[20][3] = {{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                        {11, 10, 2}, {10, 7, 6}, {7, 1, 8}, {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8},
                        {3, 8, 9}, {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1}};
  std::vector<Tri> tris;
  for (const auto& t : f) tris.push_back({glm::normalize(v[t[0]]), glm::normalize(v[t[1]]), glm::normalize(v[t[2]])});
  for (int level = 0; level < subdivisions; ++level) {
    std::vector<Tri> finer;
    for (const Tri& t : tris) {
      const glm::dvec3 ab = glm::normalize(t[0] + t[1]), bc = glm::normalize(t[1] + t[2]),
                       ca = glm::normalize(t[2] + t[0]);
      finer.insert(finer.end(), {Tri{t[0], ab, ca}, Tri{ab, t[1], bc}, Tri{ca, bc, t[2]}, Tri{ab, bc, ca}});
    }
    tris.swap(finer);
  }
  auto mesh = std::make_shared<Mesh>();
  for (const Tri& t : tris)
    addTriangle(*mesh, glm::vec3(t[0] * double(radius)), glm::vec3(t[1] * double(radius)),
                glm::vec3(t[2] * double(radius)));
  mesh->loaded = true;
  return mesh;
}

// Cosine of the largest angle between a point of the latitude-longitude
// sphere's surface and the nearest vertex direction bound: the mesh lies
// outside the sphere of radius radius * innerRadiusFactor.
inline double sphereInnerRadiusFactor(int rings, int segments) {
  const double pi = 3.14159265358979323846;
  const double step = std::max(pi / rings, 2.0 * pi / segments);
  return std::cos(step);
}

// A World of one detector and no sample; parallel when the distances are
// large compared with the detector.
inline World makeWorld(int width, int height, double pixelSize, double d0, double d1) {
  World world;
  world.width = width;
  world.height = height;
  world.n = 1;
  world.startingAngle = 0.0;
  world.d0 = d0;
  world.d1 = d1;
  world.detector.screen.pixelSize_X = pixelSize;
  world.detector.screen.pixelSize_Y = pixelSize;
  world.detector.lens.directCoupling = true;
  return world;
}

inline SampleComponent makeComponent(const std::shared_ptr<Mesh>& mesh, double density = 1000.0) {
  SampleComponent component;
  component.objectSample.meshes.emplace("mesh.stl", mesh);
  component.objectSample.density = density;
  return component;
}

inline SampleSubComponent makeSubComponent(const std::shared_ptr<Mesh>& mesh, double density) {
  SampleSubComponent sub;
  sub.objectSample.meshes.emplace("sub.stl", mesh);
  sub.objectSample.density = density;
  return sub;
}

// The World's first projection in single precision.
struct Matrices {
  glm::mat4 scene, projection, inverse;
};

inline Matrices firstMatrices(const World& world) {
  const auto m = world.getMatrices();
  return Matrices{glm::mat4(std::get<1>(m).at(0)), glm::mat4(std::get<0>(m).at(0)), glm::mat4(std::get<2>(m).at(0))};
}

inline std::vector<ProjectionScreen> makeScreens(const World& world) {
  return std::vector<ProjectionScreen>(world.getNbObjects(), ProjectionScreen(world.width, world.height));
}

}  // namespace raster::test
