#pragma once
// Bounds on how many triangle crossings the pixels' rays of one projection
// store, and the windows of pixels a cast goes through when all of them at
// once would not fit memory: a mesh whose facets coincide (a triangle written
// many times over, copies of an object at one place) makes every ray cross
// its surfaces thousands of times.

#include "CastGeometry.h"

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <vector>

class Mesh;

namespace raster {

// Per-pixel upper bounds of the crossings, row-major, accumulated mesh by mesh.
class CrossingBounds {
public:
  CrossingBounds(int width, int height);
  // Counts every triangle of the mesh over the pixels of its projected box.
  void addMesh(const Mesh& mesh, const glm::mat4& modelView, const CastGeometry& geometry);
  // The bounds per pixel.
  std::vector<uint64_t> perPixel() const;

private:
  int width_, height_;
  // Two-dimensional differences: a box costs four additions.
  std::vector<int64_t> corners_;
};

// The sum of the mesh's per-pixel bounds over the detector (the pixels of
// every triangle's box), without a grid of the detector's size.
uint64_t coveredArea(const Mesh& mesh, const glm::mat4& modelView, const CastGeometry& geometry);

// The pixels the mesh's cast may reach (the box of every triangle's box), or
// an empty window; `within` grows by it.
void addCoverWindow(PixelWindow& within, const Mesh& mesh, const glm::mat4& modelView, const CastGeometry& geometry);
// The empty window addCoverWindow starts from.
constexpr PixelWindow kNoPixels{0, 0, 0, 0};
inline bool isEmpty(const PixelWindow& w) { return !(w.c0 < w.c1 && w.r0 < w.r1); }

// Windows covering the detector once, in row-major order, each holding at
// most `limit` crossings by the bounds: bands of whole rows, or runs of one
// row's pixels where a row alone exceeds it (a single pixel may exceed it:
// it is its own window).
std::vector<PixelWindow> crossingWindows(const std::vector<uint64_t>& bounds, int width, int height, uint64_t limit);

}  // namespace raster
