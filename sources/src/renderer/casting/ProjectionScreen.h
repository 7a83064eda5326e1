#pragma once
// The detector-sized record of one sample object for one projection: where
// each pixel's ray meets the object's triangles, and the resulting length of
// the ray inside the object. The casting fills it, the wave code reads it
// (summed over the objects of one kind of matter: projectMattersCpu).

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class ObjectSample;

namespace kvr {
class Image;
}

// Three points of a triangle, in whatever frame the routine using it names.
using ScreenTriangle = std::array<glm::vec3, 3>;

class ProjectionScreen {
public:
  int64_t width = 0;
  int64_t height = 0;
  // Distances (m) from each pixel's reference point to the triangles that
  // cover the pixel, in the order found; pixel (c, r) at c + r * width.
  std::vector<std::vector<float>> distances;
  // Length (m) of each pixel's ray inside the object.
  std::vector<float> pathLengths;
  // Crossings per pixel, kept when the cast released the distances once
  // paired (window by window, or object by object); empty otherwise.
  std::vector<uint32_t> crossingCounts;
  // Not owned; set by the mesh projection.
  const ObjectSample* object = nullptr;

  // Throws std::invalid_argument for a negative size. Without lists, the
  // screen starts as keepCountsOnly leaves it.
  ProjectionScreen(int width, int height, bool withLists = true);

  // `count` screens, each made in place: copies of one made first would
  // hold its lists beside theirs, a screen more than the run's estimate
  // of its memory counts (and the kernel may end the run for).
  static std::vector<ProjectionScreen> many(std::size_t count, int width, int height, bool withLists = true);

  int64_t pixelCount() const { return width * height; }

  // The number of triangle crossings of pixel p's ray.
  size_t crossingCount(size_t p) const { return crossingCounts.empty() ? distances[p].size() : crossingCounts[p]; }

  // Empties every distance list and the crossing counts (zeroes them once
  // the lists are released) and zeroes the path lengths; keeps the sizes and
  // the object.
  void clear();

  // Keeps each pixel's number of crossings and releases the distance lists
  // with their memory, until ensureLists makes them again (the casting does
  // before it writes into the screen).
  void keepCountsOnly();
  bool hasLists() const { return distances.size() == static_cast<size_t>(pixelCount()); }
  void ensureLists();

  // Multiplies the wave by the object's transmission exp(-attenuation * t) *
  // exp(i * phase * t), t being the pixel's path length, on the device that
  // holds the wave. The wave is left in the spatial domain.
  void convertToWave(kvr::Image& wave, float attenuation, float phase) const;

  // One ray per pixel of the columns [c0, c1) and rows [r0, r1) against one
  // scene triangle; every hit distance is appended to the pixel's list.
  // The pixel's ray starts at the inverse projection of (c, r, 0, 1) and runs
  // along direction.
  void castParallelRays(const ScreenTriangle& triangle, int c0, int c1, int r0, int r1,
                        const glm::mat4& inverseProjection, const glm::vec3& direction);
  // Rays from the pixel's reference point behind the source toward the source.
  void castConeRays(const ScreenTriangle& triangle, int c0, int c1, int r0, int r1,
                    const glm::mat4& inverseProjection, const glm::vec3& source);
  // Rays from origin + c * u + r * v on the detector plane toward the source,
  // with a watertight test in double precision on edge values of exactly 0.
  void castRaysFromPlane(const ScreenTriangle& triangle, int c0, int c1, int r0, int r1, const glm::dvec3& origin,
                         const glm::dvec3& u, const glm::dvec3& v, const glm::dvec3& source);
  // The earlier 1/16-pixel rasteriser: triangle in pixel coordinates (x, y)
  // with its depth as z; stores the depth of the triangle's plane. A triangle
  // with a coordinate that is not finite or lies 2^26 pixels or more away
  // covers nothing: its fixed-point edge values would not fit 64 bits.
  void rasterizeTriangle(const ScreenTriangle& triangle, int offsetX, int offsetY);

private:
  void checkRange(int c0, int c1, int r0, int r1, const char* operation) const;
};
