#pragma once
// Closed triangle meshes of simple solids, three vertices per triangle, for
// test scenes, benchmarks and demonstrations of the engine.

#include <vector>

#include <glm/vec3.hpp>

namespace mcs {

// The cube [-h, h]^3.
std::vector<glm::vec3> cubeTriangles(float h);
// A latitude-longitude sphere around the origin.
std::vector<glm::vec3> sphereTriangles(float radius, int rings, int segments);
// A closed cylinder around the y axis, from -halfHeight to halfHeight.
std::vector<glm::vec3> cylinderTriangles(float radius, float halfHeight, int segments);

}  // namespace mcs
