// The slab is cut into work items of a few slices by a few dozen rows. A thread
// sums one item at a time in a buffer of its own: the projections pass over the
// item in groups whose reachable rows stay in L2, and within a group each tile
// of the item (a few rows by up to a thousand voxels, its sums in L1) takes
// every projection of the group in turn. So a projection's rows come from
// memory about once per item and group instead of once per row of voxels, and
// the sums of a tile stay in L1 while they grow. Items are disjoint blocks of the
// slab, added to it once when finished: threads take items as they free up and
// need no lock.
//
// On a circular orbit about z (u and w the same on every slice) with AVX2 or
// AVX-512, items are up to 64 slices deep and the vectors hold the slices of
// one voxel column: their pixels lie in one detector column, which the batch's
// column order keeps together, so two loads replace a gather.

#include "BackprojectionKernelCPU.h"

#include "BackprojectionRow.h"
#include "ParallelFailure.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

namespace recon {

void toColumnOrder(const float* rows, int width, int nRows, float* columns) {
  // In blocks, so that both sides stream through the cache.
  constexpr int kBlock = 16;
  for (int r0 = 0; r0 < nRows; r0 += kBlock)
    for (int u0 = 0; u0 < width; u0 += kBlock)
      for (int u = u0; u < std::min(u0 + kBlock, width); ++u)
        for (int r = r0; r < std::min(r0 + kBlock, nRows); ++r)
          columns[size_t(u) * size_t(nRows) + size_t(r)] = rows[size_t(r) * size_t(width) + size_t(u)];
}

ProjectionMatrix toProjectionMatrix(const glm::mat4& m) {
  ProjectionMatrix p;
  for (int col = 0; col < 4; ++col) {
    p.uRow[col] = m[col][0];
    p.vRow[col] = m[col][1];
    p.wRow[col] = m[col][3];
  }
  return p;
}

std::vector<ProjectionMatrix> toProjectionMatrices(const std::vector<glm::mat4>& matrices, size_t first,
                                                   size_t count) {
  std::vector<ProjectionMatrix> out;
  out.reserve(count);
  for (size_t k = first; k < first + count; ++k) out.push_back(toProjectionMatrix(matrices[k]));
  return out;
}

namespace {

// Lanes of the widest vector loop: tiles are cut at multiples of it so only the
// last tile of a row has a tail for the portable loop.
constexpr int64_t kLanes = 16;
// Floats in a cache line.
constexpr size_t kLine = 64 / sizeof(float);
// Rows of voxels in a column tile.
constexpr int kColumnTileRows = 8;

// Slices [zs0, zs0 + nz) of the slab by rows [y0, y0 + ny).
struct Item {
  int64_t zs0;
  int nz;
  int64_t y0;
  int ny;
};

// Items and tiles of a slab. Row tiles hold their sums slice after slice, each
// slice row after row; column tiles (detail::accumulateColumnsWith) hold the
// bandSlices slices of a voxel together, voxel after voxel, row after row.
struct SlabPlan {
  int64_t z0 = 0, sizeX = 0, sizeY = 0, depth = 0;
  bool columns = false;
  detail::RowKernel unit = detail::RowKernel::Portable;
  int bandSlices = 1, blockRows = 1;
  int64_t tileX = 1;
  int tileRows = 1;
  int64_t bands = 0, blocks = 0;

  int64_t items() const { return bands * blocks; }
  // A line between the slices of row tiles: a sum's neighbour in the next slice
  // is then never a multiple of 4 KiB away, where the store of one would stall
  // the load of the other.
  size_t sliceStride() const { return size_t(blockRows) * size_t(sizeX) + kLine; }
  // The sums of one item, in whole lines so that two threads' sums never share one.
  size_t itemSums() const {
    const size_t sums = columns ? size_t(blockRows) * size_t(sizeX) * size_t(bandSlices)
                                : size_t(bandSlices) * sliceStride();
    return (sums + kLine - 1) / kLine * kLine;
  }

  Item item(int64_t index) const {
    const int64_t band = index / blocks, block = index % blocks;
    Item it;
    it.zs0 = band * bandSlices;
    it.nz = int(std::min<int64_t>(bandSlices, depth - it.zs0));
    it.y0 = block * blockRows;
    it.ny = int(std::min<int64_t>(blockRows, sizeY - it.y0));
    return it;
  }
};

int64_t ceilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

// The column loop pays where every projection lets a column share u, the CPU
// has a vector unit and the slab fills a vector of slices.
bool columnsApply(const RowBatch& batch, int64_t depth, detail::RowKernel unit) {
  if (unit == detail::RowKernel::Portable || depth < detail::kColumnPart) return false;
  for (int k = 0; k < batch.count; ++k)
    if (!detail::columnsShareU(batch.matrices[k])) return false;
  return true;
}

SlabPlan planSlab(int64_t z0, int64_t depth, int64_t sizeX, int64_t sizeY, bool columns, detail::RowKernel unit,
                  const TileShape& shape, int threads) {
  SlabPlan p;
  p.z0 = z0, p.sizeX = sizeX, p.sizeY = sizeY, p.depth = depth, p.columns = columns, p.unit = unit;
  // Column items are kColumnLanes slices deep, or as many whole vectors of
  // slices as a thinner slab needs: its columns then hold no unused sums, and
  // its tiles that fill them take the loop without slice masks.
  const int64_t columnSlices = std::min<int64_t>(ceilDiv(depth, detail::kColumnPart) * detail::kColumnPart,
                                                 detail::kColumnLanes);
  p.bandSlices = columns ? int(columnSlices) : int(std::clamp<int64_t>(shape.bandSlices, 1, depth));
  p.bands = ceilDiv(depth, p.bandSlices);
  // Thinner items when a thin slab would leave threads idle.
  // Column items: as many sums as blockRows rows of 16 slices keep them
  // within L2 beside a group of projections.
  const int rows = columns ? shape.blockRows * 16 / p.bandSlices : shape.blockRows;
  p.blockRows = int(std::clamp<int64_t>(rows, 1, sizeY));
  while (p.blockRows > 1 && p.bands * ceilDiv(sizeY, p.blockRows) < 4 * int64_t(threads))
    p.blockRows = (p.blockRows + 1) / 2;
  p.blocks = ceilDiv(sizeY, p.blockRows);
  if (columns) {
    // A few rows of a few dozen columns: what such a block sees of a projection
    // is compact at every angle and stays in L1 from one row to the next.
    p.tileRows = std::min(kColumnTileRows, p.blockRows);
    p.tileX = std::clamp<int64_t>(shape.columnTileX, 1, sizeX);
  } else {
    // Whole rows where they fit, cut at multiples of the vector lanes.
    const int64_t rowSums = std::max<int64_t>(1, shape.tileSums / p.bandSlices);
    p.tileX = std::min(sizeX, std::max(kLanes, rowSums / kLanes * kLanes));
    p.tileRows = int(std::clamp<int64_t>(shape.tileSums / (p.bandSlices * p.tileX), 1, p.blockRows));
  }
  return p;
}

detail::RowWindowView windowOf(const RowBatch& batch, int64_t k) {
  const size_t projectionSize = size_t(batch.nRows) * size_t(batch.width);
  return {batch.values + size_t(k) * projectionSize, batch.width, batch.firstRow, batch.nRows};
}

// Bytes of the window's rows that the item's voxels can reach in projection k,
// from its eight corners (a projection is monotone along each edge of the box).
size_t reachedBytes(const RowBatch& batch, const SlabPlan& plan, const Item& it, int64_t k) {
  const ProjectionMatrix& m = batch.matrices[k];
  float low = INFINITY, high = -INFINITY;
  for (int corner = 0; corner < 8; ++corner) {
    const float x = (corner & 1) ? float(plan.sizeX - 1) : 0.0f;
    const float y = float(it.y0 + ((corner & 2) ? it.ny - 1 : 0));
    const float z = float(plan.z0 + it.zs0 + ((corner & 4) ? it.nz - 1 : 0));
    const float v = projectVoxel(m, x, y, z).v;
    low = std::min(low, v), high = std::max(high, v);
  }
  const float first = std::max(low, float(batch.firstRow) - 1.0f);
  const float last = std::min(high, float(batch.firstRow + batch.nRows));
  float rows = std::isfinite(first) && std::isfinite(last) ? std::max(0.0f, last - first + 2.0f) : float(batch.nRows);
  rows = std::min(rows, float(batch.nRows));
  return size_t(rows) * size_t(batch.width) * sizeof(float);
}

// End of the group of projections that starts at `begin`: as many as fit
// `budget` bytes of reached rows, at least one.
int64_t groupEnd(const RowBatch& batch, const SlabPlan& plan, const Item& it, int64_t begin, size_t budget) {
  size_t bytes = reachedBytes(batch, plan, it, begin);
  int64_t end = begin + 1;
  for (; end < batch.count; ++end) {
    bytes += reachedBytes(batch, plan, it, end);
    if (bytes > budget) break;
  }
  return end;
}

// Adds projections [k0, k1) to the tile of the item at row ty and column tx.
void sumTile(const RowBatch& batch, const SlabPlan& plan, const Item& it, int ty, int64_t tx, int64_t k0, int64_t k1,
             float* sums) {
  const int x0 = int(tx), nx = int(std::min(plan.tileX, plan.sizeX - tx));
  const int y0 = int(it.y0 + ty), ny = std::min(plan.tileRows, it.ny - ty);
  const int z0 = int(plan.z0 + it.zs0);
  const size_t first = size_t(ty) * size_t(plan.sizeX) + size_t(tx);
  if (plan.columns) {
    const detail::ColumnTileView tile{sums + first * size_t(plan.bandSlices), size_t(plan.sizeX), x0, nx, y0, ny, z0,
                                      it.nz, plan.bandSlices};
    for (int64_t k = k0; k < k1; ++k)
      detail::accumulateColumnsWith(plan.unit, batch.matrices[k], windowOf(batch, k), tile);
  } else {
    const detail::TileView tile{sums + first, plan.sliceStride(), size_t(plan.sizeX), x0, nx, y0, ny, z0, it.nz};
    for (int64_t k = k0; k < k1; ++k) detail::accumulateTileWith(plan.unit, batch.matrices[k], windowOf(batch, k), tile);
  }
}

// The item's sums over the whole batch, from 0, projections in order.
void sumItem(const RowBatch& batch, const SlabPlan& plan, const Item& it, size_t groupBytes, float* sums) {
  std::fill(sums, sums + plan.itemSums(), 0.0f);
  for (int64_t k0 = 0; k0 < batch.count;) {
    const int64_t k1 = groupEnd(batch, plan, it, k0, groupBytes);
    for (int ty = 0; ty < it.ny; ty += plan.tileRows)
      for (int64_t tx = 0; tx < plan.sizeX; tx += plan.tileX) sumTile(batch, plan, it, ty, tx, k0, k1, sums);
    k0 = k1;
  }
}

void addItem(const SlabPlan& plan, const Item& it, const float* sums, float* slab) {
  for (int s = 0; s < it.nz; ++s) {
    for (int r = 0; r < it.ny; ++r) {
      float* to = slab + (size_t(it.zs0 + s) * size_t(plan.sizeY) + size_t(it.y0 + r)) * size_t(plan.sizeX);
      const size_t row = size_t(r) * size_t(plan.sizeX);
      if (plan.columns) {
        const size_t lanes = size_t(plan.bandSlices);
        const float* from = sums + row * lanes + s;
        for (int64_t x = 0; x < plan.sizeX; ++x) to[x] += from[size_t(x) * lanes];
      } else {
        const float* from = sums + s * plan.sliceStride() + row;
        for (int64_t x = 0; x < plan.sizeX; ++x) to[x] += from[x];
      }
    }
  }
}

float* lineAligned(float* p) {
  const uintptr_t misaligned = reinterpret_cast<uintptr_t>(p) % (kLine * sizeof(float));
  return misaligned == 0 ? p : p + (kLine * sizeof(float) - misaligned) / sizeof(float);
}

void reportSlices(const SlabControl& control, int64_t done, int64_t& reported) {
  for (; reported < done; ++reported)
    if (control.sliceDone) control.sliceDone();
}

}  // namespace

size_t slabSumsBytes(int64_t depth, int64_t sizeX, int64_t sizeY, int threads, const TileShape& shape) {
  if (depth < 1 || sizeX < 1 || sizeY < 1) return 0;
  // Which loop a batch takes depends on its matrices: the larger of the two.
  size_t itemSums = 0;
  for (const bool columns : {false, true})
    itemSums = std::max(itemSums,
                        planSlab(0, depth, sizeX, sizeY, columns, detail::bestRowKernel(), shape, threads).itemSums());
  return (size_t(threads) * itemSums + kLine) * sizeof(float);
}

bool backprojectSlab(const RowBatch& batch, int64_t z0, int64_t depth, int64_t sizeX, int64_t sizeY, float* slab,
                     const SlabControl& control, const TileShape& shape, detail::RowKernel unit) {
  if (depth < 1 || sizeX < 1 || sizeY < 1) return true;
  if (!detail::rowKernelSupported(unit)) unit = detail::RowKernel::Portable;
  const int threads = omp_get_max_threads();
  const SlabPlan plan = planSlab(z0, depth, sizeX, sizeY, columnsApply(batch, depth, unit), unit, shape, threads);
  // Sums are allocated here: nothing inside the parallel region may throw.
  std::vector<float> buffer(size_t(threads) * plan.itemSums() + kLine);
  float* const sums = lineAligned(buffer.data());
  std::atomic<bool> stopped{false};
  std::atomic<int64_t> doneRows{0};
  int64_t reported = 0;  // slices reported, by the calling thread only
  ParallelFailure failure;
#pragma omp parallel num_threads(threads)
  {
    const int thread = omp_get_thread_num();
    float* mine = sums + size_t(thread) * plan.itemSums();
#pragma omp for schedule(dynamic, 1)
    for (int64_t i = 0; i < plan.items(); ++i) {
      if (stopped || failure.failed()) continue;
      failure.capture([&] {
        if (control.keepGoing && !control.keepGoing()) {
          stopped = true;
          return;
        }
        const Item it = plan.item(i);
        sumItem(batch, plan, it, shape.groupBytes, mine);
        addItem(plan, it, mine, slab);
        const int64_t rows = doneRows += int64_t(it.nz) * it.ny;
        if (thread == 0) reportSlices(control, rows / sizeY, reported);
      });
    }
  }
  failure.rethrow();
  if (stopped) return false;
  reportSlices(control, depth, reported);
  return true;
}

}  // namespace recon
