// AVX2 and AVX-512 versions of the back-projection's tile loop (lanes along x),
// and the AVX-512 column loop (lanes along z). Each picks, for every voxel, the
// pixel that accumulateRowPortable() and nearestPixel() pick and adds it in the
// same order, so the sums are bit-identical. Compiled for any x86-64 through
// target attributes and chosen at run time; the build turns off the contraction
// of a * b + c into fused multiply-adds for this file.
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

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cmath>

// GCC 12's AVX-512 conversions start from a deliberately undefined vector and
// then warn that it may be used uninitialised; and the never-called generic copy
// of the tile loop passes vectors without the unit that the ABI note is about.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wpsabi"

namespace recon::detail {
namespace {

constexpr float kBelowHalf = 0.49999997f;
// Slices whose detector lines a column keeps at hand.
constexpr int kColumnSlices = 8;

// v is on row firstRow or above from firstRow - 0.5 on (halves round up),
// except on row 0, whose lower edge -0.5 rounds away to -1. The window test
// compares v > edge, so the edge is the float just below firstRow - 0.5.
float lowestRowEdge(int firstRow) {
  return firstRow > 0 ? std::nextafter(float(firstRow) - 0.5f, 0.0f) : -0.5f;
}

// The operations of one vector unit. Window: the window's edges and sizes as
// vectors. Column: one column of voxels (fixed x and y): w, db * x, where u is
// on the window, and where u's column of pixels would hold detector row 0
// (u * nRows - firstRow, so that a row's index is that plus the row).
#define KVR_AVX2 __attribute__((target("avx2"))) static inline
#define KVR_AVX512 __attribute__((target("avx512f"))) static inline
#define KVR_AVX512_METHOD __attribute__((target("avx512f")))

struct Avx2 {
  static constexpr int kLanes = 8;
  using Floats = __m256;
  struct Window {
    __m256 lowU, highU, lowV, highV, belowHalf;
    __m256i nRows, firstRow;
    const float* values;
  };
  struct Column {
    __m256 w, dbx;
    __m256 insideU;  // all bits set where on the window
    __m256i pixel;
  };

  KVR_AVX2 Window window(const RowWindowView& w) {
    return {_mm256_set1_ps(-0.5f),
            _mm256_set1_ps(float(w.width) - 0.5f),
            _mm256_set1_ps(lowestRowEdge(w.firstRow)),
            _mm256_set1_ps(float(w.firstRow + w.nRows) - 0.5f),
            _mm256_set1_ps(kBelowHalf),
            _mm256_set1_epi32(w.nRows),
            _mm256_set1_epi32(w.firstRow),
            w.values};
  }

  // x, x + 1, ... as floats.
  KVR_AVX2 __m256 voxels(int x) {
    return _mm256_add_ps(_mm256_set1_ps(float(x)), _mm256_setr_ps(0.f, 1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f));
  }

  KVR_AVX2 Column column(__m256 fx, const DetectorLine& line, const Window& c) {
    Column col;
    col.w = _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(line.dw), fx), _mm256_set1_ps(line.w0));
    col.dbx = _mm256_mul_ps(_mm256_set1_ps(line.db), fx);
    const __m256 a = _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(line.da), fx), _mm256_set1_ps(line.a0));
    const __m256 u = _mm256_div_ps(a, col.w);
    col.insideU = _mm256_and_ps(_mm256_cmp_ps(u, c.lowU, _CMP_GT_OQ), _mm256_cmp_ps(u, c.highU, _CMP_LT_OQ));
    const __m256i iu = _mm256_cvttps_epi32(_mm256_add_ps(u, c.belowHalf));
    col.pixel = _mm256_sub_epi32(_mm256_mullo_epi32(iu, c.nRows), c.firstRow);
    return col;
  }

  // sum[0 ... 7] += the pixels of the column's voxels on the slice whose v
  // numerator is db * x + b0.
  KVR_AVX2 void addSlice(const Column& col, float b0, const Window& c, float* sum) {
    const __m256 v = _mm256_div_ps(_mm256_add_ps(col.dbx, _mm256_set1_ps(b0)), col.w);
    const __m256 onRows = _mm256_and_ps(_mm256_cmp_ps(v, c.lowV, _CMP_GT_OQ), _mm256_cmp_ps(v, c.highV, _CMP_LT_OQ));
    const __m256 inside = _mm256_and_ps(col.insideU, onRows);
    const __m256i row = _mm256_cvttps_epi32(_mm256_add_ps(v, c.belowHalf));
    const __m256i index = _mm256_add_epi32(row, col.pixel);
    __m256 value = _mm256_mask_i32gather_ps(_mm256_setzero_ps(), c.values, index, inside, 4);
    value = _mm256_and_ps(value, _mm256_cmp_ps(value, value, _CMP_ORD_Q));  // NaN adds nothing
    _mm256_storeu_ps(sum, _mm256_add_ps(_mm256_loadu_ps(sum), value));
  }
};

struct Avx512 {
  static constexpr int kLanes = 16;
  using Floats = __m512;
  struct Window {
    __m512 lowU, highU, lowV, highV, belowHalf;
    __m512i nRows, firstRow;
    const float* values;
  };
  struct Column {
    __m512 w, dbx;
    __mmask16 insideU;
    __m512i pixel;
  };

  KVR_AVX512 Window window(const RowWindowView& w) {
    return {_mm512_set1_ps(-0.5f),
            _mm512_set1_ps(float(w.width) - 0.5f),
            _mm512_set1_ps(lowestRowEdge(w.firstRow)),
            _mm512_set1_ps(float(w.firstRow + w.nRows) - 0.5f),
            _mm512_set1_ps(kBelowHalf),
            _mm512_set1_epi32(w.nRows),
            _mm512_set1_epi32(w.firstRow),
            w.values};
  }

  KVR_AVX512 __m512 voxels(int x) {
    return _mm512_add_ps(_mm512_set1_ps(float(x)), _mm512_setr_ps(0.f, 1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f, 8.f, 9.f,
                                                                  10.f, 11.f, 12.f, 13.f, 14.f, 15.f));
  }

  KVR_AVX512 Column column(__m512 fx, const DetectorLine& line, const Window& c) {
    Column col;
    col.w = _mm512_add_ps(_mm512_mul_ps(_mm512_set1_ps(line.dw), fx), _mm512_set1_ps(line.w0));
    col.dbx = _mm512_mul_ps(_mm512_set1_ps(line.db), fx);
    const __m512 a = _mm512_add_ps(_mm512_mul_ps(_mm512_set1_ps(line.da), fx), _mm512_set1_ps(line.a0));
    const __m512 u = _mm512_div_ps(a, col.w);
    col.insideU = _mm512_mask_cmp_ps_mask(_mm512_cmp_ps_mask(u, c.lowU, _CMP_GT_OQ), u, c.highU, _CMP_LT_OQ);
    const __m512i iu = _mm512_cvttps_epi32(_mm512_add_ps(u, c.belowHalf));
    col.pixel = _mm512_sub_epi32(_mm512_mullo_epi32(iu, c.nRows), c.firstRow);
    return col;
  }

  KVR_AVX512 void addSlice(const Column& col, float b0, const Window& c, float* sum) {
    const __m512 v = _mm512_div_ps(_mm512_add_ps(col.dbx, _mm512_set1_ps(b0)), col.w);
    const __mmask16 inside =
        _mm512_mask_cmp_ps_mask(_mm512_mask_cmp_ps_mask(col.insideU, v, c.lowV, _CMP_GT_OQ), v, c.highV, _CMP_LT_OQ);
    const __m512i row = _mm512_cvttps_epi32(_mm512_add_ps(v, c.belowHalf));
    const __m512i index = _mm512_add_epi32(row, col.pixel);
    const __m512 value = _mm512_mask_i32gather_ps(_mm512_setzero_ps(), inside, index, c.values, 4);
    const __mmask16 ordered = _mm512_cmp_ps_mask(value, value, _CMP_ORD_Q);  // NaN adds nothing
    const __m512 s = _mm512_loadu_ps(sum);
    _mm512_storeu_ps(sum, _mm512_mask_add_ps(s, ordered, s, value));
  }
};

// The last nx % lanes voxels of every row of the tile.
void addTail(const ProjectionMatrix& m, const RowWindowView& window, const TileView& t, int vectorEnd) {
  if (vectorEnd == t.nx) return;
  for (int s = 0; s < t.nz; ++s) {
    for (int r = 0; r < t.ny; ++r) {
      const DetectorLine line = detectorLine(m, float(t.y0 + r), float(t.z0 + s));
      accumulateRowPortable(line, window, t.x0 + vectorEnd, t.nx - vectorEnd,
                            t.acc + s * t.sliceStride + r * t.rowStride + vectorEnd);
    }
  }
}

// The tile loop of both units, written once: each entry point below inlines it
// whole (flatten) and so compiles it for its own unit; on its own, this template
// is never called.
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

// The loop over columns of voxels, one vector of slices per column.
class ColumnLoop {
public:
  // Columns of a row of voxels prepared at once.
  static constexpr int kChunk = 256;
  // How many columns ahead the pixels are fetched.
  static constexpr int kAhead = 4;

  KVR_AVX512_METHOD ColumnLoop(const ProjectionMatrix& m, const RowWindowView& window, const ColumnTileView& t)
      : m_(m), t_(t) {
    c_ = Avx512::window(window);
    slices_ = __mmask16((1u << t.nz) - 1u);
    lastSlice_ = _mm512_set1_epi32(t.nz - 1);
    // Two loads of 16 rows from `start` on must stay in the column.
    lastStart_ = window.nRows - 2 * kColumnLanes;
  }

  KVR_AVX512_METHOD void run() {
    for (int r = 0; r < t_.ny; ++r) {
      const float y = float(t_.y0 + r);
      const DetectorLine line = detectorLine(m_, y, float(t_.z0));  // u and w of every slice
      float offsets[kColumnLanes];
      for (int s = 0; s < kColumnLanes; ++s) offsets[s] = rowOffset(m_.vRow, y, float(t_.z0 + s));
      const __m512 b0 = _mm512_loadu_ps(offsets);
      float* sums = t_.acc + r * t_.rowStride * kColumnLanes;
      for (int i0 = 0; i0 < t_.nx; i0 += kChunk) {
        const int n = t_.nx - i0 < kChunk ? t_.nx - i0 : kChunk;
        prepare(line, t_.x0 + i0, n);
        for (int i = 0; i < n; ++i) {
          if (i + kAhead < n) prefetch(column_[i + kAhead]);
          addColumn(i, b0, sums + (i0 + i) * kColumnLanes);
        }
      }
    }
  }

private:
  // w, db * x and the start of u's column of pixels (-1 off the window) for
  // voxels x ... x + n - 1 of the row.
  KVR_AVX512_METHOD void prepare(const DetectorLine& line, int x, int n) {
    for (int i = 0; i < n; i += Avx512::kLanes) {
      const Avx512::Column col = Avx512::column(Avx512::voxels(x + i), line, c_);
      const __m512i columnStart = _mm512_add_epi32(col.pixel, c_.firstRow);
      _mm512_storeu_ps(w_ + i, col.w);
      _mm512_storeu_ps(dbx_ + i, col.dbx);
      _mm512_storeu_si512(column_ + i, _mm512_mask_mov_epi32(_mm512_set1_epi32(-1), col.insideU, columnStart));
    }
  }

  // The pixels of a column a few columns ahead, from the rows the last column
  // started at (rows change slowly along x): their loads would otherwise wait
  // for L2 at the end of a long chain of arithmetic.
  KVR_AVX512_METHOD void prefetch(int column) const {
    if (column < 0 || lastStart_ < 0) return;
    const char* p = reinterpret_cast<const char*>(c_.values + column + recentStart_);
    // 32 values (128 bytes) touch at most three lines: those of bytes 0, 64 and 127.
    _mm_prefetch(p, _MM_HINT_T0);
    _mm_prefetch(p + 64, _MM_HINT_T0);
    _mm_prefetch(p + 127, _MM_HINT_T0);
  }

  // sum[0 ... nz - 1] += the pixels of the slices of column i.
  KVR_AVX512_METHOD void addColumn(int i, __m512 b0, float* sum) {
    if (column_[i] < 0) return;
    const __m512 v = _mm512_div_ps(_mm512_add_ps(_mm512_set1_ps(dbx_[i]), b0), _mm512_set1_ps(w_[i]));
    const __mmask16 inside =
        _mm512_mask_cmp_ps_mask(_mm512_mask_cmp_ps_mask(slices_, v, c_.lowV, _CMP_GT_OQ), v, c_.highV, _CMP_LT_OQ);
    if (inside == 0) return;
    const __m512i row = _mm512_sub_epi32(_mm512_cvttps_epi32(_mm512_add_ps(v, c_.belowHalf)), c_.firstRow);
    const __m512 value = fetch(column_[i], row, inside);
    const __mmask16 ordered = _mm512_cmp_ps_mask(value, value, _CMP_ORD_Q);  // NaN adds nothing
    const __m512 s = _mm512_loadu_ps(sum);
    _mm512_storeu_ps(sum, _mm512_mask_add_ps(s, ordered, s, value));
  }

  // The pixels at `row` (window rows) of the column starting at values[column]:
  // when the rows on the window lie within 32 of each other, two loads and a
  // permutation, else a gather. Off-window lanes give 0.
  KVR_AVX512_METHOD __m512 fetch(int column, __m512i row, __mmask16 inside) {
    if (lastStart_ >= 0) {
      const int first = _mm_cvtsi128_si32(_mm512_castsi512_si128(row));
      const int last = _mm_cvtsi128_si32(_mm512_castsi512_si128(_mm512_permutexvar_epi32(lastSlice_, row)));
      int start = first < last ? first : last;
      start = start < 0 ? 0 : (start > lastStart_ ? lastStart_ : start);
      recentStart_ = start;
      const __m512i offset = _mm512_sub_epi32(row, _mm512_set1_epi32(start));
      if (_mm512_mask_cmplt_epu32_mask(inside, offset, _mm512_set1_epi32(2 * kColumnLanes)) == inside) {
        const float* p = c_.values + column + start;
        return _mm512_maskz_permutex2var_ps(inside, _mm512_loadu_ps(p), offset, _mm512_loadu_ps(p + kColumnLanes));
      }
    }
    const __m512i index = _mm512_add_epi32(row, _mm512_set1_epi32(column));
    return _mm512_mask_i32gather_ps(_mm512_setzero_ps(), inside, index, c_.values, 4);
  }

  const ProjectionMatrix& m_;
  const ColumnTileView& t_;
  Avx512::Window c_;
  __mmask16 slices_;
  __m512i lastSlice_;
  int lastStart_;
  int recentStart_ = 0;
  float w_[kChunk], dbx_[kChunk];
  int column_[kChunk];
};

}  // namespace

__attribute__((target("avx2"), flatten)) void accumulateTileAvx2(const ProjectionMatrix& m,
                                                                  const RowWindowView& window, const TileView& t) {
  tileLoop<Avx2>(m, window, t);
}

__attribute__((target("avx512f"), flatten)) void accumulateTileAvx512(const ProjectionMatrix& m,
                                                                      const RowWindowView& window, const TileView& t) {
  tileLoop<Avx512>(m, window, t);
}

__attribute__((target("avx512f"), flatten)) void accumulateColumnsAvx512(const ProjectionMatrix& m,
                                                                         const RowWindowView& window,
                                                                         const ColumnTileView& t) {
  ColumnLoop(m, window, t).run();
}

}  // namespace recon::detail

#else  // no x86 vector units: rowKernelSupported() reports them absent

namespace recon::detail {

void accumulateTileAvx2(const ProjectionMatrix& m, const RowWindowView& window, const TileView& tile) {
  accumulateTilePortable(m, window, tile);
}

void accumulateTileAvx512(const ProjectionMatrix& m, const RowWindowView& window, const TileView& tile) {
  accumulateTilePortable(m, window, tile);
}

}  // namespace recon::detail

#endif
