/*
 * Builds the flat hierarchy that rays walk to find the nearest triangle. Each triangle is reduced
 * to a box and a centroid, and a recursive split reorders these items in place, so that every node
 * covers one contiguous range of them. Once the order is final the triangle indices are copied
 * out, and all boxes are then widened together. A mesh with no triangles or with a non-finite
 * vertex yields an empty hierarchy.
 */
#include "MCS/geometry/MeshBvh.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/common.hpp>

namespace mcs {

namespace {

constexpr int kLeafSize = 4;   // triangles below which a node is not split
constexpr int kMaxLeaf = 16;   // a node this large is split even when the heuristic says no
constexpr int kBins = 16;

// Starts inverted, with lo at +infinity and hi at -infinity, so the first grow sets both corners
// and growing by an empty box changes nothing.
struct Box {
  glm::vec3 lo{std::numeric_limits<float>::infinity()};
  glm::vec3 hi{-std::numeric_limits<float>::infinity()};
  void grow(const glm::vec3& p) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  void grow(const Box& b) {
    lo = glm::min(lo, b.lo);
    hi = glm::max(hi, b.hi);
  }
  // Half the surface area: the missing factor 2 is common to all the costs compared. An empty box
  // counts as 0 instead of giving infinities.
  float area() const {
    const glm::vec3 e = hi - lo;
    return e.x < 0.0f ? 0.0f : e.x * e.y + e.y * e.z + e.z * e.x;
  }
};

struct Item {
  Box box;
  glm::vec3 centroid;
  uint32_t triangle;
};

class Builder {
public:
  Builder(const glm::vec3* v, uint32_t nbTriangles) {
    items_.resize(nbTriangles);
    for (uint32_t t = 0; t < nbTriangles; ++t) {
      Item& item = items_[t];
      for (int k = 0; k < 3; ++k) item.box.grow(v[3 * t + k]);
      item.centroid = (item.box.lo + item.box.hi) * 0.5f;
      item.triangle = t;
    }
  }

  MeshBvh build() {
    MeshBvh bvh;
    if (items_.empty()) return bvh;
    bvh.nodes.emplace_back();
    split(bvh, 0, 0, static_cast<int>(items_.size()), 1);
    // Leaves store positions in items_, which the splits keep reordering, so the list can be
    // copied only after the last split.
    for (const Item& item : items_) bvh.triangles.push_back(item.triangle);
    widen(bvh);
    return bvh;
  }

private:
  // Turns items begin to end - 1 into the subtree at the given node. A node at kBvhMaxDepth
  // becomes a leaf whatever its count, which bounds the depth the fixed traversal stack has to
  // handle.
  void split(MeshBvh& bvh, size_t node, int begin, int end, int depth) {
    Box bounds, centroids;
    for (int i = begin; i < end; ++i) {
      bounds.grow(items_[i].box);
      centroids.grow(items_[i].centroid);
    }
    const int count = end - begin;
    const int middle = count > kLeafSize && depth < kBvhMaxDepth ? partition(begin, end, bounds, centroids) : -1;
    BvhNode& n = bvh.nodes[node];
    n.lo = bounds.lo;
    n.hi = bounds.hi;
    if (middle < 0) {
      n.first = begin;
      n.count = count;
      return;
    }
    // Both children are appended side by side because only the left index is stored. The appends
    // may reallocate the nodes, so n must not be used after them.
    const size_t left = bvh.nodes.size();
    n.first = static_cast<int32_t>(left);
    n.count = 0;
    bvh.nodes.emplace_back();
    bvh.nodes.emplace_back();
    split(bvh, left, begin, middle, depth + 1);
    split(bvh, left + 1, middle, end, depth + 1);
  }

  // Binned surface-area heuristic along the widest centroid axis; -1 keeps the
  // node a leaf. A split that leaves one side empty falls back to the median.
  int partition(int begin, int end, const Box& bounds, const Box& centroids) {
    const glm::vec3 extent = centroids.hi - centroids.lo;
    const int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : (extent.y >= extent.z ? 1 : 2);
    const int count = end - begin;
    // Binning cannot separate equal centroids, so the range is simply halved: 20 such triangles
    // give two nodes of 10, which then stay leaves.
    if (!(extent[axis] > 0.0f)) return count > kMaxLeaf ? begin + count / 2 : -1;  // coincident centroids
    const float scale = kBins / extent[axis];
    auto binOf = [&](const Item& item) {
      // With an extent of 2 the scale is 8: an offset of 0.5 falls in bin 4, while the far end
      // gives 16 and is clamped to bin 15.
      return std::min(kBins - 1, static_cast<int>((item.centroid[axis] - centroids.lo[axis]) * scale));
    };
    Box binBox[kBins];
    int binCount[kBins] = {};
    for (int i = begin; i < end; ++i) {
      const int b = binOf(items_[i]);
      binBox[b].grow(items_[i].box);
      ++binCount[b];
    }
    float rightArea[kBins];
    int rightCount[kBins];
    Box accumulated;
    int accumulatedCount = 0;
    // Sweeps from the right so that entry b describes bins b to 15; entry 0 is never filled or
    // read.
    for (int b = kBins - 1; b > 0; --b) {
      accumulated.grow(binBox[b]);
      accumulatedCount += binCount[b];
      rightArea[b] = accumulated.area();
      rightCount[b] = accumulatedCount;
    }
    float bestCost = std::numeric_limits<float>::infinity();
    int bestBin = -1;
    Box left;
    int leftCount = 0;
    for (int b = 1; b < kBins; ++b) {
      left.grow(binBox[b - 1]);
      leftCount += binCount[b - 1];
      if (leftCount == 0 || rightCount[b] == 0) continue;
      // Area times count stands for the expected number of triangle tests. Bin b starts the right
      // side, and splits with an empty side have been skipped above.
      const float cost = left.area() * leftCount + rightArea[b] * rightCount[b];
      if (cost < bestCost) {
        bestCost = cost;
        bestBin = b;
      }
    }
    const float leafCost = bounds.area() * count;
    if (bestBin < 0 || (bestCost >= leafCost && count <= kMaxLeaf)) {
      if (count <= kMaxLeaf) return -1;
      // Puts the median centroid in the middle without a full sort; as count exceeds kMaxLeaf
      // here, both halves have triangles.
      std::nth_element(items_.begin() + begin, items_.begin() + begin + count / 2, items_.begin() + end,
                       [axis](const Item& a, const Item& b) { return a.centroid[axis] < b.centroid[axis]; });
      return begin + count / 2;
    }
    // Uses the same binOf as the counting pass, so the two sides get exactly the counts that were
    // found to be non-zero.
    const auto middle = std::partition(items_.begin() + begin, items_.begin() + end,
                                       [&](const Item& item) { return binOf(item) < bestBin; });
    return static_cast<int>(middle - items_.begin());
  }

  // Boxes grow by a hundred-thousandth of the mesh's coordinate scale, far more
  // than the rounding of points computed from rays and vertices of that scale.
  static void widen(MeshBvh& bvh) {
    const BvhNode& root = bvh.nodes[0];
    const glm::vec3 magnitude = glm::max(glm::abs(root.lo), glm::abs(root.hi));
    // The margin is taken from the root before the loop changes it. Coordinates up to 0.1 give
    // 1e-6, and the 1e-30 floor keeps it positive for a mesh lying entirely at the origin.
    const float margin = 1e-5f * std::max({magnitude.x, magnitude.y, magnitude.z, 1e-30f});
    for (BvhNode& n : bvh.nodes) {
      n.lo -= glm::vec3(margin);
      n.hi += glm::vec3(margin);
    }
  }

  std::vector<Item> items_;
};

}  // namespace

MeshBvh buildMeshBvh(const glm::vec3* vertices, uint32_t nbTriangles) {
  // A non-finite vertex has no box; such a mesh keeps the test of every triangle.
  for (uint32_t k = 0; k < 3 * nbTriangles; ++k)
    if (!std::isfinite(vertices[k].x) || !std::isfinite(vertices[k].y) || !std::isfinite(vertices[k].z)) return {};
  return Builder(vertices, nbTriangles).build();
}

}  // namespace mcs
