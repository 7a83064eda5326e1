#pragma once
// The projection of one mesh cast, as a named record: the matrices from scene
// metres to detector pixels and back, the detector size, and where on each
// pixel's ray the distances are measured from.
//
// Distances are single precision, so they must be measured from a point near
// the sample: from a point metres away every path length would be rounded to
// the float spacing at that distance (0.24 um at 3 m, 3.8 um at 60 m), and a
// thin foil far from the source would lose its thickness.

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <limits>
#include <optional>

// m * v written out by columns: the casting loops call it for every vertex and
// covered pixel, and the library operator is not always inlined.
inline glm::vec4 transformPoint(const glm::mat4& m, float x, float y, float z, float w) {
  return glm::vec4(m[0][0] * x + m[1][0] * y + m[2][0] * z + m[3][0] * w,
                   m[0][1] * x + m[1][1] * y + m[2][1] * z + m[3][1] * w,
                   m[0][2] * x + m[1][2] * y + m[2][2] * z + m[3][2] * w,
                   m[0][3] * x + m[1][3] * y + m[2][3] * z + m[3][3] * w);
}

// Pixels a cast is limited to: columns [c0, c1) and rows [r0, r1) of the
// detector; the whole detector by default.
struct PixelWindow {
  int c0 = 0;
  int c1 = std::numeric_limits<int>::max();
  int r0 = 0;
  int r1 = std::numeric_limits<int>::max();
};

struct CastGeometry {
  glm::mat4 projection{1.0f};
  glm::mat4 inverseProjection{1.0f};
  int width = 0;
  int height = 0;
  bool cone = false;
  // Third coordinate of the reference point before the inverse projection.
  // makeCastGeometry sets the far reference: 0 (the detector plane) for a
  // parallel projection, m + 1 for a cone beam (m = inverse[3][3]), which puts
  // the point behind the source, so that every object between source and
  // detector lies on one side of it. nearReferenceDepth gives one just
  // upstream of the sample. Points of equal depth form a plane, which every
  // pixel's ray crosses once.
  float referenceDepth = 0.0f;
  // A cast whose crossings would not fit memory at once goes window by window.
  PixelWindow window;

  // The reference point of pixel (c, r).
  glm::vec3 referencePoint(float c, float r) const {
    const glm::vec4 p = transformPoint(inverseProjection, c, r, referenceDepth, 1.0f);
    const float inv = 1.0f / p.w;
    return glm::vec3(p.x * inv, p.y * inv, p.z * inv);
  }
};

// Parallel when the first three entries of the fourth row are all zero to
// within the smallest normal float.
bool isParallelProjection(const glm::mat4& projection);

CastGeometry makeCastGeometry(const glm::mat4& projection, const glm::mat4& inverseProjection, int width,
                              int height);

// Axis-aligned bounds of the sample in scene coordinates (m).
struct SceneBox {
  glm::dvec3 lo{std::numeric_limits<double>::infinity()};
  glm::dvec3 hi{-std::numeric_limits<double>::infinity()};
  bool empty() const { return !(lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z); }
  bool contains(const glm::dvec3& p) const {
    return lo.x <= p.x && p.x <= hi.x && lo.y <= p.y && p.y <= hi.y && lo.z <= p.z && p.z <= hi.z;
  }
  void add(const glm::dvec3& lower, const glm::dvec3& upper);
};

// The source of a cone beam in scene coordinates (where the inverse
// projection sends the depth axis's point at infinity); nothing for a
// parallel beam or a projection without a finite source.
std::optional<glm::dvec3> coneSource(const CastGeometry& g);

// Depth of a plane that every pixel's ray crosses between the source and the
// box (upstream of it), 64 float steps of the set-up's size (in metres) before
// the box's corner that the beam reaches first. The projection's own far
// reference depth when there is no such plane: an empty or non-finite box, or
// one reaching to or behind the source.
float nearReferenceDepth(const CastGeometry& g, const SceneBox& box);
