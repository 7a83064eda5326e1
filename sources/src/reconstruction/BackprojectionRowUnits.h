#pragma once
// What the vector units' loops of the back-projection share, included only by
// their sources (BackprojectionRowAvx2.cpp, BackprojectionRowAvx512.cpp): the
// tile loop written once for both (a Unit gives its lanes and operations) and
// the arithmetic of the column loops that needs no vector. Everything here has
// internal linkage, so each source compiles its own copy for its own unit.
//
// Shortcuts that keep the loops short without changing a single pixel:
// - On the window a coordinate c is above -0.5; there the nearest pixel
//   (halves away from zero) is int(c + 0.49999997f), the largest float below
//   one half: checked for every float from -0.5 to 2^23. The window test itself
//   compares c with the window's edges.
// - A column of voxels (fixed x and y, every slice of the tile) shares db * x;
//   when u and w do not depend on z (columnsShareU) it also shares w, u and the
//   column's pixel offset, so only v is divided per voxel.

#include "BackprojectionRow.h"

#include <cmath>

// The generic copy of the tile loop, never called (each unit's entry point
// inlines its own), passes vectors without the unit, which the ABI note is about.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace recon::detail {
namespace {

constexpr float kBelowHalf = 0.49999997f;
// Slices whose detector lines a column keeps at hand.
constexpr int kColumnSlices = 8;

// v is on row firstRow or above from firstRow - 0.5 on (halves round up),
// except on row 0, whose lower edge -0.5 rounds away to -1. The window test
// compares v > edge, so the edge is the float just below firstRow - 0.5.
inline float lowestRowEdge(int firstRow) {
  return firstRow > 0 ? std::nextafter(float(firstRow) - 0.5f, 0.0f) : -0.5f;
}

// The window's edges as the loops compare coordinates with them (c > low and
// c < high is on the window), for the units to broadcast.
struct WindowEdges {
  float lowU, highU, lowV, highV;
};

inline WindowEdges windowEdges(const RowWindowView& w) {
  return {-0.5f, float(w.width) - 0.5f, lowestRowEdge(w.firstRow), float(w.firstRow + w.nRows) - 0.5f};
}

// Fetches the 32 values (128 bytes, at most three lines: those of bytes 0, 64
// and 127) from p on into L1. Inlined always: GCC deems a function that only
// prefetches pure and drops the calls to it.
__attribute__((always_inline)) inline void prefetchSpan(const float* p) {
  const char* bytes = reinterpret_cast<const char*>(p);
  __builtin_prefetch(bytes, 0, 3);
  __builtin_prefetch(bytes + 64, 0, 3);
  __builtin_prefetch(bytes + 127, 0, 3);
}

// The last nx % lanes voxels of every row of the tile.
inline void addTail(const ProjectionMatrix& m, const RowWindowView& window, const TileView& t, int vectorEnd) {
  if (vectorEnd == t.nx) return;
  for (int s = 0; s < t.nz; ++s) {
    for (int r = 0; r < t.ny; ++r) {
      const DetectorLine line = detectorLine(m, float(t.y0 + r), float(t.z0 + s));
      accumulateRowPortable(line, window, t.x0 + vectorEnd, t.nx - vectorEnd,
                            t.acc + s * t.sliceStride + r * t.rowStride + vectorEnd);
    }
  }
}

// The tile loop of both units, written once: each unit's entry point inlines
// it whole (flatten) and so compiles it for its own unit.
template <class Unit>
void tileLoop(const ProjectionMatrix& m, const RowWindowView& window, const TileView& t) {
  const typename Unit::Window c = Unit::window(window);
  const int vectorEnd = t.nx - t.nx % Unit::kLanes;
  const bool shared = columnsShareU(m);
  for (int r = 0; r < t.ny; ++r) {
    const float y = float(t.y0 + r);
    float* row = t.acc + r * t.rowStride;
    for (int s0 = 0; s0 < t.nz; s0 += kColumnSlices) {
      const int ns = t.nz - s0 < kColumnSlices ? t.nz - s0 : kColumnSlices;
      DetectorLine lines[kColumnSlices];
      for (int s = 0; s < ns; ++s) lines[s] = detectorLine(m, y, float(t.z0 + s0 + s));
      for (int i = 0; i < vectorEnd; i += Unit::kLanes) {
        const typename Unit::Floats fx = Unit::voxels(t.x0 + i);
        typename Unit::Column col = Unit::column(fx, lines[0], c);
        for (int s = 0; s < ns; ++s) {
          if (s > 0 && !shared) col = Unit::column(fx, lines[s], c);
          Unit::addSlice(col, lines[s].b0, c, row + (s0 + s) * t.sliceStride + i);
        }
      }
    }
  }
  addTail(m, window, t, vectorEnd);
}

// The column loops divide once per column: v is b * (1 / w) + the row shift,
// one fused multiply-add per slice, instead of b / w. That value may differ
// from the rounded quotient by a few units in the last place, which moves the
// nearest pixel only where the quotient lies that close to a pixel's edge (a
// half-integer). Such lanes are found and computed again with the division:
// with t the approximate value of v - firstRow - start + 0.5 raised by a
// margin `tol`, floor(t) is the row (from `start`) and a fraction of t below
// 2 * tol marks a lane too close to call. The margin bounds, with room to
// spare, every rounding on either side: of 1 / w and the products and sums
// here (relative 2^-24 of the terms' sizes), of b and b / w in the exact
// computation, and the distance of the exact computation's own rounding edge
// from the half-integer: 2^-21 (|db x r| + |b0|max |r| + firstRow + nRows + 36),
// where the 36 covers t itself (below 32 where it matters). It is valid while
// 1 / w is a normal float; other columns take the division.
constexpr float kMarginScale = 0x1p-21f;
constexpr float kMarginRows = 36.0f;
// 1 / w is a normal float, its rounding relative, for w within these.
constexpr float kSmallestW = 0x1p-125f, kLargestW = 0x1p125f;

}  // namespace
}  // namespace recon::detail
