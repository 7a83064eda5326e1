// The back-projection's AVX2 loops: the tile loop (lanes along x) and the
// column loop (lanes along z, for projections whose columns share u). Both pick,
// for every voxel, the pixel that accumulateRowPortable() and nearestPixel()
// pick and add it in the same order, so the sums are bit-identical. Compiled
// for any x86-64 through target attributes and run only where
// rowKernelSupported(RowKernel::Avx2) says so; the build turns off the
// contraction of a * b + c into fused multiply-adds for this file (the column
// loop's one fused multiply-add is explicit and checked, BackprojectionRowUnits.h).

#include "BackprojectionRowUnits.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>


namespace recon::detail {
namespace {

#define KVR_AVX2 __attribute__((target("avx2,fma"))) static inline
#define KVR_AVX2_METHOD __attribute__((target("avx2,fma")))

// The operations of the unit. Window: the window's edges and sizes as vectors.
// Column: one column of voxels (fixed x and y): w, db * x, where u is on the
// window (all bits set), and where u's column of pixels would hold detector
// row 0 (u * nRows - firstRow, so that a row's index is that plus the row).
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
    __m256 insideU;
    __m256i pixel;
  };

  KVR_AVX2 Window window(const RowWindowView& w) {
    const WindowEdges e = windowEdges(w);
    return {_mm256_set1_ps(e.lowU), _mm256_set1_ps(e.highU), _mm256_set1_ps(e.lowV), _mm256_set1_ps(e.highV),
            _mm256_set1_ps(kBelowHalf), _mm256_set1_epi32(w.nRows), _mm256_set1_epi32(w.firstRow), w.values};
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

  // The pixels of the lanes `inside` (all bits set) at values[index] added to
  // `sum`; other lanes and NaN pixels add nothing.
  KVR_AVX2 void addPixels(__m256i index, __m256 inside, const Window& c, float* sum) {
    addValues(_mm256_mask_i32gather_ps(_mm256_setzero_ps(), c.values, index, inside, 4), inside, sum);
  }

  KVR_AVX2 void addValues(__m256 value, __m256 inside, float* sum) {
    const __m256 keep = _mm256_and_ps(inside, _mm256_cmp_ps(value, value, _CMP_ORD_Q));  // NaN adds nothing
    _mm256_storeu_ps(sum, _mm256_add_ps(_mm256_loadu_ps(sum), _mm256_and_ps(value, keep)));
  }

  // sum[0 ... 7] += the pixels of the column's voxels on the slice whose v
  // numerator is db * x + b0.
  KVR_AVX2 void addSlice(const Column& col, float b0, const Window& c, float* sum) {
    const __m256 v = _mm256_div_ps(_mm256_add_ps(col.dbx, _mm256_set1_ps(b0)), col.w);
    const __m256 onRows = _mm256_and_ps(_mm256_cmp_ps(v, c.lowV, _CMP_GT_OQ), _mm256_cmp_ps(v, c.highV, _CMP_LT_OQ));
    const __m256i row = _mm256_cvttps_epi32(_mm256_add_ps(v, c.belowHalf));
    addPixels(_mm256_add_epi32(row, col.pixel), _mm256_and_ps(col.insideU, onRows), c, sum);
  }
};

// The loop over columns of voxels, the 64 slices of a column as eight vectors
// of 8 (parts). A column's pixels lie in one detector column (the batch's column order
// keeps it together), a few rows apart: where the rows of 8 slices fit 16 from
// a start, two loads and two permutations fetch them, and v comes from one
// fused multiply-add per slice (BackprojectionRowUnits.h); elsewhere, and for
// the rare lanes too close to a pixel's edge, the division and a gather. So
// the loop needs no gather where the rows fit, which matters on processors
// whose gathers are slow.
class ColumnLoop {
public:
  // Columns of a row of voxels prepared at once.
  static constexpr int kChunk = 256;
  // How many columns ahead the pixels are fetched.
  static constexpr int kAhead = 8;
  static constexpr int kParts = kColumnLanes / Avx2::kLanes;
  // Rows two loads cover.
  static constexpr int kSpan = 2 * Avx2::kLanes;

  KVR_AVX2_METHOD ColumnLoop(const ProjectionMatrix& m, const RowWindowView& window, const ColumnTileView& t)
      : m_(m), t_(t), firstRow_(window.firstRow), nRows_(window.nRows), lastStart_(window.nRows - kSpan) {
    c_ = Avx2::window(window);
    for (int h = 0; h < kParts; ++h) {
      const int n = t.nz - h * Avx2::kLanes;
      const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
      slices_[h] = _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(n), lane));
    }
  }

  KVR_AVX2_METHOD void run() {
    const int parts = (t_.nz + Avx2::kLanes - 1) / Avx2::kLanes;
    for (int r = 0; r < t_.ny; ++r) {
      const float y = float(t_.y0 + r);
      const DetectorLine line = detectorLine(m_, y, float(t_.z0));  // u and w of every slice
      float offsets[kColumnLanes];
      float largest = 0.0f;
      for (int s = 0; s < kColumnLanes; ++s) {
        offsets[s] = rowOffset(m_.vRow, y, float(t_.z0 + (s < t_.nz ? s : t_.nz - 1)));
        largest = largest > std::fabs(offsets[s]) ? largest : std::fabs(offsets[s]);
      }
      Slices slices[kParts];
      for (int h = 0; h < parts; ++h) {
        const int first = h * Avx2::kLanes, last = t_.nz - first < Avx2::kLanes ? t_.nz - 1 : first + Avx2::kLanes - 1;
        slices[h] = {_mm256_loadu_ps(offsets + first), offsets[first], offsets[last]};
      }
      float* sums = t_.acc + r * t_.rowStride * size_t(t_.lanes);
      for (int i0 = 0; i0 < t_.nx; i0 += kChunk) {
        const int n = t_.nx - i0 < kChunk ? t_.nx - i0 : kChunk;
        prepare(line, slices, parts, largest, t_.x0 + i0, n);
        for (int i = 0; i < n; ++i) {
          // The pixels of a column a few columns ahead: their loads would
          // otherwise wait for L2 at the end of a chain of arithmetic.
          // A span of 32 rows covers the rows of two parts and most of a third
          // (8 slices take about 12).
          if (i + kAhead < n)
            for (int h = 0; h < parts; h += 3)
              if (start_[h][i + kAhead] >= 0) prefetchSpan(c_.values + column_[i + kAhead] + start_[h][i + kAhead]);
          if (column_[i] < 0) continue;
#pragma GCC unroll 8  // without it GCC keeps the loop over parts and its overhead per part
          for (int h = 0; h < parts; ++h)
            addPart(i, h, slices[h].b0, sums + (i0 + i) * t_.lanes + h * Avx2::kLanes);
        }
      }
    }
  }

private:
  // The v numerator offsets (b0) of 8 slices of a row of voxels, and those of
  // the first and last of them in the tile.
  struct Slices {
    __m256 b0;
    float first, last;
  };

  // For voxels x ... x + n - 1 of the row: where u's column of pixels starts
  // (-1 off the window), w and db * x for the division, and for the fused
  // multiply-add 1 / w, the margin and per part the start of the rows (-1:
  // divide) and the term that brings v to a row from the start.
  KVR_AVX2_METHOD void prepare(const DetectorLine& line, const Slices* slices, int parts, float largest, int x,
                               int n) {
    const __m256 shift = _mm256_set1_ps(0.5f - float(firstRow_));
    const __m256i one = _mm256_set1_epi32(1);
    const __m256 sign = _mm256_set1_ps(-0.0f);
    for (int i = 0; i < n; i += Avx2::kLanes) {
      const Avx2::Column col = Avx2::column(Avx2::voxels(x + i), line, c_);
      const __m256i columnStart = _mm256_add_epi32(col.pixel, c_.firstRow);
      _mm256_storeu_ps(w_ + i, col.w);
      _mm256_storeu_ps(dbx_ + i, col.dbx);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(column_ + i),
                          _mm256_blendv_epi8(_mm256_set1_epi32(-1), columnStart, _mm256_castps_si256(col.insideU)));
      const __m256 r = _mm256_div_ps(_mm256_set1_ps(1.0f), col.w);
      const __m256 absW = _mm256_andnot_ps(sign, col.w), absR = _mm256_andnot_ps(sign, r);
      const __m256 normal = _mm256_and_ps(_mm256_cmp_ps(absW, _mm256_set1_ps(kSmallestW), _CMP_GE_OQ),
                                          _mm256_cmp_ps(absW, _mm256_set1_ps(kLargestW), _CMP_LE_OQ));
      const __m256 dbxr = _mm256_mul_ps(col.dbx, r);
      const __m256 margin = _mm256_mul_ps(
          _mm256_set1_ps(kMarginScale),
          _mm256_add_ps(_mm256_add_ps(_mm256_andnot_ps(sign, dbxr), _mm256_mul_ps(_mm256_set1_ps(largest), absR)),
                        _mm256_set1_ps(float(firstRow_) + float(nRows_) + kMarginRows)));
      _mm256_storeu_ps(r_ + i, r);
      _mm256_storeu_ps(edge_ + i, _mm256_add_ps(margin, margin));
      const __m256 base = _mm256_add_ps(dbxr, shift);
      for (int h = 0; h < parts; ++h) {
        // The rows of the part's first and last slice bound its rows (v is
        // monotone in z); one row more each way covers the approximation.
        const __m256i rowA = floorToInt(_mm256_fmadd_ps(_mm256_set1_ps(slices[h].first), r, base));
        const __m256i rowB = floorToInt(_mm256_fmadd_ps(_mm256_set1_ps(slices[h].last), r, base));
        __m256i start = _mm256_max_epi32(_mm256_sub_epi32(_mm256_min_epi32(rowA, rowB), one), _mm256_setzero_si256());
        start = _mm256_min_epi32(start, _mm256_set1_epi32(lastStart_));
        const __m256i end =
            _mm256_min_epi32(_mm256_add_epi32(_mm256_max_epi32(rowA, rowB), one), _mm256_set1_epi32(nRows_ - 1));
        __m256i fits = _mm256_and_si256(_mm256_castps_si256(normal),
                                        _mm256_cmpgt_epi32(_mm256_add_epi32(start, _mm256_set1_epi32(kSpan)), end));
        if (lastStart_ < 0) fits = _mm256_setzero_si256();
        const __m256 k = _mm256_add_ps(dbxr, _mm256_add_ps(_mm256_sub_ps(shift, _mm256_cvtepi32_ps(start)), margin));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(start_[h] + i),
                            _mm256_blendv_epi8(_mm256_set1_epi32(-1), start, fits));
        _mm256_storeu_ps(k_[h] + i, k);
      }
    }
  }

  // floor(t) as an integer; the most negative one where t is not finite or too large.
  KVR_AVX2 __m256i floorToInt(__m256 t) { return _mm256_cvttps_epi32(_mm256_floor_ps(t)); }

  // sum[0 ... 7] += the pixels of the slices of part h of column i.
  KVR_AVX2_METHOD void addPart(int i, int h, __m256 b0, float* sum) {
    const int start = start_[h][i];
    if (start < 0) return dividePart(i, h, b0, sum);
    // t = v - firstRow - start + 0.5 + margin: its floor is the row from
    // start, and its fraction below twice the margin says "too close".
    const __m256 t = _mm256_fmadd_ps(b0, _mm256_set1_ps(r_[i]), _mm256_set1_ps(k_[h][i]));
    const __m256 floor = _mm256_floor_ps(t);
    const __m256 close = _mm256_cmp_ps(_mm256_sub_ps(t, floor), _mm256_set1_ps(edge_[i]), _CMP_LT_OQ);
    if (!_mm256_testz_ps(close, slices_[h])) return dividePart(i, h, b0, sum);
    const __m256i offset = _mm256_cvttps_epi32(floor);
    // The start leaves 16 rows on the window: within them is on it.
    const __m256 inside =
        _mm256_and_ps(slices_[h], _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_srli_epi32(offset, 4),
                                                                         _mm256_setzero_si256())));
    if (_mm256_testz_ps(inside, inside)) return;
    const float* p = c_.values + column_[i] + start;
    const __m256 low = _mm256_permutevar8x32_ps(_mm256_loadu_ps(p), offset);
    const __m256 high = _mm256_permutevar8x32_ps(_mm256_loadu_ps(p + Avx2::kLanes), offset);
    // Offsets 8 ... 15 have bit 3 set: moved to the sign, it picks the high load.
    const __m256 value = _mm256_blendv_ps(low, high, _mm256_castsi256_ps(_mm256_slli_epi32(offset, 28)));
    Avx2::addValues(value, inside, sum);
  }

  // The same sums with the division and a gather.
  KVR_AVX2_METHOD void dividePart(int i, int h, __m256 b0, float* sum) {
    const __m256 v = _mm256_div_ps(_mm256_add_ps(_mm256_set1_ps(dbx_[i]), b0), _mm256_set1_ps(w_[i]));
    const __m256 inside = _mm256_and_ps(
        slices_[h], _mm256_and_ps(_mm256_cmp_ps(v, c_.lowV, _CMP_GT_OQ), _mm256_cmp_ps(v, c_.highV, _CMP_LT_OQ)));
    if (_mm256_testz_ps(inside, inside)) return;
    const __m256i row = _mm256_sub_epi32(_mm256_cvttps_epi32(_mm256_add_ps(v, c_.belowHalf)), c_.firstRow);
    Avx2::addPixels(_mm256_add_epi32(row, _mm256_set1_epi32(column_[i])), inside, c_, sum);
  }

  const ProjectionMatrix& m_;
  const ColumnTileView& t_;
  Avx2::Window c_;
  __m256 slices_[kParts];  // all bits set in the lanes of slices in the tile
  int firstRow_, nRows_, lastStart_;
  float w_[kChunk], dbx_[kChunk], r_[kChunk], k_[kParts][kChunk], edge_[kChunk];
  int column_[kChunk], start_[kParts][kChunk];
};

}  // namespace

__attribute__((target("avx2,fma"), flatten)) void accumulateTileAvx2(const ProjectionMatrix& m,
                                                                      const RowWindowView& window, const TileView& t) {
  tileLoop<Avx2>(m, window, t);
}

__attribute__((target("avx2,fma"), flatten)) void accumulateColumnsAvx2(const ProjectionMatrix& m,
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

void accumulateColumnsAvx2(const ProjectionMatrix&, const RowWindowView&, const ColumnTileView&) {}

}  // namespace recon::detail

#endif
