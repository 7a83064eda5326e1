#pragma once
// Separating-axis test of a triangle against an axis-aligned box (after
// Akenine-Moeller, "Fast 3D triangle-box overlap testing", 2001): the box axes,
// the triangle normal and the nine edge cross products. Conservative: a triangle
// touching the box is always listed; one within a tiny margin of it may be too.

#include <glm/vec3.hpp>

namespace mcs {

bool triangle_box_overlap(const glm::vec3& boxMin, const glm::vec3& boxMax, const glm::vec3& a, const glm::vec3& b,
                          const glm::vec3& c);

}  // namespace mcs
