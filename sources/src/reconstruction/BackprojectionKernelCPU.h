#pragma once
// The voxel loops of the CPU back-projection: nearest-pixel, unweighted sum of
// processed projections over the voxels of a slab.

#include "BackprojectionMath.h"
#include "BackprojectionRow.h"

#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace recon {

// Rows firstRow ... firstRow + nRows - 1 of `count` processed projections of
// `width` columns, one projection after the other, each column after column
// (pixel (u, firstRow + r) of projection k at values[(k * width + u) * nRows + r]),
// with their matrices.
struct RowBatch {
  const float* values = nullptr;
  const ProjectionMatrix* matrices = nullptr;
  int count = 0;
  int width = 0;
  int firstRow = 0;
  int nRows = 0;
};

// The batch's order for one projection's rows read from a file: `rows` holds
// nRows rows of `width` values; `columns` receives them column after column.
void toColumnOrder(const float* rows, int width, int nRows, float* columns);

ProjectionMatrix toProjectionMatrix(const glm::mat4& m);
std::vector<ProjectionMatrix> toProjectionMatrices(const std::vector<glm::mat4>& matrices, size_t first,
                                                   size_t count);

// Between pieces of a slab: every thread asks `keepGoing` before each piece of
// work it takes (false stops the slab); the calling thread reports `sliceDone`
// once per slice of the slab, as the finished work adds up to whole slices.
// Either may be empty.
struct SlabControl {
  std::function<bool()> keepGoing;
  std::function<void()> sliceDone;
};

// How a slab is cut for the caches. A work item is `bandSlices` slices by
// `blockRows` rows of voxels (32 slices by half the rows where the vectors hold
// the slices of a column; fewer rows when a slab has too few items to keep
// every thread busy); its sums stay
// in L2 while the projections pass over it in groups whose rows fill about
// `groupBytes`, beside them in L2; within an item, tiles of about `tileSums`
// voxels (with slices in the vectors, 8 rows of `columnTileX` voxel columns)
// keep their sums in L1 while one projection is added. The defaults suit cores
// with 32 KiB or more of L1 and 1 MiB or more of L2.
struct TileShape {
  int bandSlices = 4;
  int blockRows = 32;
  int tileSums = 4096;
  size_t groupBytes = size_t(1) << 18;
  int columnTileX = 32;
};

// Adds to every voxel (x, y, z0 + zs) of `slab` (depth slices of sizeY rows of
// sizeX floats) the sum, over the projections of the batch in order and starting
// from 0, of the values of the nearest pixels its centre projects to; pixels off
// the window or NaN add nothing. Work items go to the current OpenMP thread
// count as threads free up; each voxel is summed by one thread in projection
// order, so the sums do not depend on the thread count or the shape. Returns
// false when stopped through `control`; an exception of a control function is
// rethrown on the calling thread. `unit`: the loops built for that vector unit
// (the fastest this processor runs unless a test or benchmark asks for another
// one it supports); every unit gives the same sums.
// The bytes backprojectSlab takes for the sums of `threads` threads (the
// current OpenMP thread count) on a slab of that size, whichever loop its
// batch takes.
size_t slabSumsBytes(int64_t depth, int64_t sizeX, int64_t sizeY, int threads, const TileShape& shape = {});

bool backprojectSlab(const RowBatch& batch, int64_t z0, int64_t depth, int64_t sizeX, int64_t sizeY, float* slab,
                     const SlabControl& control = {}, const TileShape& shape = {},
                     detail::RowKernel unit = detail::bestRowKernel());

}  // namespace recon
