/*
 * Bounds the crossings per pixel by counting each triangle over its whole projected pixel box,
 * then cuts the detector into windows by those bounds. addMesh marks box corners in a grid of
 * differences, and perPixel sums the marks added so far into the counts that crossingWindows
 * takes. coveredArea and addCoverWindow walk the same boxes but keep just a sum or one enclosing
 * box.
 */
#include "CrossingWindows.h"

#include <algorithm>

#include "common/mesh/Mesh.h"
#include "TriangleRaster.h"

namespace raster {

// The extra column and row hold the marks of boxes that end at the detector's edge, where c1 is
// width_ or r1 is height_.
CrossingBounds::CrossingBounds(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      corners_(static_cast<size_t>(width_ + 1) * static_cast<size_t>(height_ + 1), 0) {}

namespace {

// Calls visit(box) with the pixel box of every triangle of the mesh that covers any.
template <class Visit>
void forEachCoverBox(const Mesh& mesh, const glm::mat4& modelView, const CastGeometry& geometry, Visit visit) {
  for (const std::array<uint32_t, 3>& t : mesh.triangles) {
    glm::vec3 scene[3];
    for (int k = 0; k < 3; ++k) {
      const glm::vec4& p = mesh.points[t[static_cast<size_t>(k)]];
      scene[k] = glm::vec3(transformPoint(modelView, p.x, p.y, p.z, p.w));
    }
    const PixelWindow box = coverBox(geometry, scene);
    // Boxes without pixels are skipped, so visitors may rely on positive extents.
    if (box.c0 < box.c1 && box.r0 < box.r1) visit(box);
  }
}

}  // namespace

void CrossingBounds::addMesh(const Mesh& mesh, const glm::mat4& modelView, const CastGeometry& geometry) {
  const size_t stride = static_cast<size_t>(width_) + 1;
  forEachCoverBox(mesh, modelView, geometry, [&](const PixelWindow& box) {
    const size_t c0 = size_t(box.c0), c1 = size_t(box.c1), r0 = size_t(box.r0), r1 = size_t(box.r1);
    // Columns [1, 3) and rows [0, 2) give +1 at row 0, column 1, -1 at row 0, column 3, -1 at row
    // 2, column 1 and +1 at row 2, column 3.
    ++corners_[r0 * stride + c0];
    --corners_[r0 * stride + c1];
    --corners_[r1 * stride + c0];
    ++corners_[r1 * stride + c1];
  });
}

uint64_t coveredArea(const Mesh& mesh, const glm::mat4& modelView, const CastGeometry& geometry) {
  uint64_t area = 0;
  forEachCoverBox(mesh, modelView, geometry, [&area](const PixelWindow& box) {
    area += uint64_t(box.c1 - box.c0) * uint64_t(box.r1 - box.r0);
  });
  return area;
}

void addCoverWindow(PixelWindow& within, const Mesh& mesh, const glm::mat4& modelView, const CastGeometry& geometry) {
  forEachCoverBox(mesh, modelView, geometry, [&within](const PixelWindow& box) {
    // Merging with the zeros of an empty window would stretch the result to pixel (0, 0).
    if (isEmpty(within)) {
      within = box;
      return;
    }
    within.c0 = std::min(within.c0, box.c0), within.c1 = std::max(within.c1, box.c1);
    within.r0 = std::min(within.r0, box.r0), within.r1 = std::max(within.r1, box.r1);
  });
}

std::vector<uint64_t> CrossingBounds::perPixel() const {
  const size_t stride = static_cast<size_t>(width_) + 1;
  std::vector<int64_t> above(stride, 0);
  std::vector<uint64_t> bounds(static_cast<size_t>(width_) * static_cast<size_t>(height_));
  for (size_t r = 0; r < size_t(height_); ++r) {
    int64_t row = 0;
    for (size_t c = 0; c < size_t(width_); ++c) {
      // `row` sums this row's marks up to c, and above[c] carries the total down from the rows
      // before.
      row += corners_[r * stride + c];
      above[c] += row;
      bounds[r * size_t(width_) + c] = uint64_t(std::max<int64_t>(above[c], 0));
    }
  }
  return bounds;
}

std::vector<PixelWindow> crossingWindows(const std::vector<uint64_t>& bounds, int width, int height, uint64_t limit) {
  std::vector<uint64_t> rows(static_cast<size_t>(std::max(height, 0)), 0);
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < size_t(width); ++c) rows[r] += bounds[r * size_t(width) + c];
  std::vector<PixelWindow> windows;
  for (int r = 0; r < height;) {
    if (rows[size_t(r)] > limit) {
      const uint64_t* row = bounds.data() + size_t(r) * size_t(width);
      for (int c = 0; c < width;) {
        // The first pixel is taken whatever its bound, so c advances: with limit 5, bounds 4, 3, 9
        // give three windows.
        const int first = c;
        uint64_t held = 0;
        while (c < width && (c == first || held + row[c] <= limit)) held += row[c++];
        windows.push_back({first, c, r, r + 1});
      }
      ++r;
      continue;
    }
    // This row fits the limit by itself, so the band takes at least one row. Row sums 3, 2, 7 with
    // limit 5 give a band of two rows, then the third is split.
    const int first = r;
    uint64_t held = 0;
    while (r < height && rows[size_t(r)] <= limit && held + rows[size_t(r)] <= limit) held += rows[size_t(r++)];
    windows.push_back({0, width, first, r});
  }
  return windows;
}

}  // namespace raster
