// The back-projection's AVX-512 loops: the tile loop (lanes along x) and the
// column loop (lanes along z, for projections whose columns share u). Both pick,
// for every voxel, the pixel that accumulateRowPortable() and nearestPixel()
// pick and add it in the same order, so the sums are bit-identical. Compiled
// for any x86-64 through target attributes and run only where
// rowKernelSupported(RowKernel::Avx512) says so; the build turns off the
// contraction of a * b + c into fused multiply-adds for this file (the column
// loop's one fused multiply-add is explicit and checked, BackprojectionRowUnits.h).

#include "BackprojectionRowUnits.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <algorithm>

// GCC 12's AVX-512 conversions start from a deliberately undefined vector and
// then warn that it may be used uninitialised.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace recon::detail {
namespace {

#define KVR_AVX512 __attribute__((target("avx512f,avx512dq"))) static inline
#define KVR_AVX512_METHOD __attribute__((target("avx512f,avx512dq")))

// The operations of the unit. Window: the window's edges and sizes as vectors.
// Column: one column of voxels (fixed x and y): w, db * x, where u is on the
// window, and where u's column of pixels would hold detector row 0
// (u * nRows - firstRow, so that a row's index is that plus the row).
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
    const WindowEdges e = windowEdges(w);
    return {_mm512_set1_ps(e.lowU), _mm512_set1_ps(e.highU), _mm512_set1_ps(e.lowV), _mm512_set1_ps(e.highV),
            _mm512_set1_ps(kBelowHalf), _mm512_set1_epi32(w.nRows), _mm512_set1_epi32(w.firstRow), w.values};
  }

  // x, x + 1, ... as floats.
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

  // The pixels of the lanes `inside` at values[index] added to `sum`; other
  // lanes and NaN pixels add nothing.
  KVR_AVX512 void addPixels(__m512i index, __mmask16 inside, const Window& c, float* sum) {
    const __m512 value = _mm512_mask_i32gather_ps(_mm512_setzero_ps(), inside, index, c.values, 4);
    addValues(value, sum);
  }

  KVR_AVX512 void addValues(__m512 value, float* sum) {
    const __mmask16 ordered = _mm512_cmp_ps_mask(value, value, _CMP_ORD_Q);  // NaN adds nothing
    const __m512 s = _mm512_loadu_ps(sum);
    _mm512_storeu_ps(sum, _mm512_mask_add_ps(s, ordered, s, value));
  }

  // NaN made +0, every other value kept: adding it then adds what skipping a
  // NaN adds, since a sum from +0 is never -0. One operation that needs no
  // mask (a compare to a mask would share a port with the permutation).
  KVR_AVX512 __m512 zeroNaN(__m512 value) {
    // Per class of the input, 4 bits: quiet and signalling NaN give +0 (8),
    // zero, one, infinities, negative and positive numbers themselves (1).
    return _mm512_fixupimm_ps(value, value, _mm512_set1_epi32(0x11111188), 0);
  }

  // sum[0 ... 15] += the pixels of the column's voxels on the slice whose v
  // numerator is db * x + b0.
  KVR_AVX512 void addSlice(const Column& col, float b0, const Window& c, float* sum) {
    const __m512 v = _mm512_div_ps(_mm512_add_ps(col.dbx, _mm512_set1_ps(b0)), col.w);
    const __mmask16 inside =
        _mm512_mask_cmp_ps_mask(_mm512_mask_cmp_ps_mask(col.insideU, v, c.lowV, _CMP_GT_OQ), v, c.highV, _CMP_LT_OQ);
    const __m512i row = _mm512_cvttps_epi32(_mm512_add_ps(v, c.belowHalf));
    addPixels(_mm512_add_epi32(row, col.pixel), inside, c, sum);
  }
};

// The loop over columns of voxels, the up to 64 slices of a column as up to
// four vectors of 16 (parts): what a column needs of a projection (w, 1 / w,
// where its pixels are) is worked out once for all of them. A column's pixels lie in one detector
// column (the batch's column order keeps it together), a few rows apart:
// where the rows of a part fit 32 from a start, two loads and a permutation
// fetch them, and v comes from one fused multiply-add per slice
// (BackprojectionRowUnits.h); elsewhere, and for the rare lanes too close to
// a pixel's edge, the division and a gather.
class ColumnLoop {
public:
  static constexpr int kLanes = Avx512::kLanes;
  static constexpr int kParts = kColumnLanes / kLanes;
  // Columns of a row of voxels prepared at once.
  static constexpr int kChunk = 128;
  // How many columns ahead the pixels are fetched.
  static constexpr int kAhead = 8;
  // Rows two loads cover.
  static constexpr int kSpan = 2 * kLanes;
  // Parts whose pixels one prefetched span of 32 rows covers (a part takes about 24).
  static constexpr int kPrefetchParts = 2;

  KVR_AVX512_METHOD ColumnLoop(const ProjectionMatrix& m, const RowWindowView& window, const ColumnTileView& t)
      : m_(m), t_(t), firstRow_(window.firstRow), nRows_(window.nRows), lastStart_(window.nRows - kSpan),
        parts_((t.nz + kLanes - 1) / kLanes) {
    c_ = Avx512::window(window);
    for (int h = 0; h < kParts; ++h) {
      const int n = t.nz - h * kLanes;
      slices_[h] = n <= 0 ? __mmask16(0) : n >= kLanes ? __mmask16(0xffff) : __mmask16((1u << n) - 1u);
    }
  }

  KVR_AVX512_METHOD void run() {
    // A copy of the loop per number of parts, so that GCC unrolls them and
    // keeps their offsets and masks in registers; tiles as deep as their
    // columns (all but a slab's last) need no slice masks.
    const bool whole = t_.nz == t_.lanes;
    switch (parts_) {
      case 4: return whole ? rows<4, false>() : rows<4, true>();
      case 3: return whole ? rows<3, false>() : rows<3, true>();
      case 2: return whole ? rows<2, false>() : rows<2, true>();
      default: return whole ? rows<1, false>() : rows<1, true>();
    }
  }

private:
  template <int kCount, bool kMasked>
  KVR_AVX512_METHOD void rows() {
    const float* const values = c_.values;  // in a register: a vector store may alias any member
    constexpr int parts = kCount;
    const int lanes = kMasked ? t_.lanes : kCount * kLanes;
    __mmask16 masks[kParts];
    for (int h = 0; h < parts; ++h) masks[h] = kMasked ? slices_[h] : __mmask16(0xffff);
    for (int r = 0; r < t_.ny; ++r) {
      const float y = float(t_.y0 + r);
      const DetectorLine line = detectorLine(m_, y, float(t_.z0));  // u and w of every slice
      Slices s[kParts];
      float largest = 0.0f;
      for (int h = 0; h < parts; ++h) {
        s[h] = slicesOf(y, h);
        largest = std::max(largest, std::max(std::fabs(s[h].first), std::fabs(s[h].last)));
      }
      float* sums = t_.acc + r * t_.rowStride * size_t(lanes);
      for (int i0 = 0; i0 < t_.nx; i0 += kChunk) {
        const int n = t_.nx - i0 < kChunk ? t_.nx - i0 : kChunk;
        prepare(line, s, largest, t_.x0 + i0, n);
        for (int i = 0; i < n; ++i) {
          // The pixels of a column a few columns ahead: their loads would
          // otherwise wait for L2 at the end of a chain of arithmetic.
          if (i + kAhead < n)
            for (int h = 0; h < parts; h += kPrefetchParts)
              if (first_[h][i + kAhead] >= 0) prefetchSpan(values + first_[h][i + kAhead]);
          if (column_[i] < 0) continue;
          float* sum = sums + (i0 + i) * lanes;
          const __m512 reciprocal = _mm512_set1_ps(r_[i]), edge = _mm512_set1_ps(edge_[i]);
#pragma GCC unroll 4  // GCC keeps the loop over parts otherwise, b0 and the masks in memory
          for (int h = 0; h < parts; ++h)
            addPart(i, h, s[h].b0, masks[h], reciprocal, edge, values, sum + h * kLanes);
        }
      }
    }
  }

  // The v numerator offsets (b0) of the slices of a part, and those of its
  // first and last slice in the tile (v is monotone in z: they bound the rest).
  struct Slices {
    __m512 b0;
    float first, last;
  };

  // rowOffset(vRow, y, z) of the part's slices z, as a vector, in the same
  // order of operations. Lanes past the tile repeat its last slice.
  KVR_AVX512_METHOD Slices slicesOf(float y, int h) const {
    const int firstSlice = h * kLanes, lastSlice = t_.nz - 1 < firstSlice + kLanes - 1 ? t_.nz - 1 : firstSlice + kLanes - 1;
    const __m512i lane = _mm512_add_epi32(_mm512_set1_epi32(firstSlice),
                                          _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    const __m512 z = _mm512_add_ps(_mm512_set1_ps(float(t_.z0)),
                                   _mm512_cvtepi32_ps(_mm512_min_epi32(lane, _mm512_set1_epi32(lastSlice))));
    const __m512 b0 = _mm512_add_ps(
        _mm512_add_ps(_mm512_set1_ps(m_.vRow[1] * y), _mm512_mul_ps(_mm512_set1_ps(m_.vRow[2]), z)),
        _mm512_set1_ps(m_.vRow[3]));
    return {b0, rowOffset(m_.vRow, y, float(t_.z0 + firstSlice)), rowOffset(m_.vRow, y, float(t_.z0 + lastSlice))};
  }

  // For voxels x ... x + n - 1 of the row: where u's column of pixels starts
  // (-1 off the window), w and db * x for the division, and for the fused
  // multiply-add 1 / w, the margin and per part where its 32 rows start in
  // the values (-1: divide) and the term that brings v to a row from there.
  KVR_AVX512_METHOD void prepare(const DetectorLine& line, const Slices* slices, float largest, int x, int n) {
    const __m512 shift = _mm512_set1_ps(0.5f - float(firstRow_));
    const __m512i zero = _mm512_setzero_si512(), one = _mm512_set1_epi32(1);
    for (int i = 0; i < n; i += kLanes) {
      const Avx512::Column col = Avx512::column(Avx512::voxels(x + i), line, c_);
      const __m512i columnStart = _mm512_add_epi32(col.pixel, c_.firstRow);
      _mm512_storeu_ps(w_ + i, col.w);
      _mm512_storeu_ps(dbx_ + i, col.dbx);
      _mm512_storeu_si512(column_ + i, _mm512_mask_mov_epi32(_mm512_set1_epi32(-1), col.insideU, columnStart));
      const __m512 r = _mm512_div_ps(_mm512_set1_ps(1.0f), col.w);
      const __m512 absW = _mm512_abs_ps(col.w);
      const __mmask16 normal = _mm512_mask_cmp_ps_mask(_mm512_cmp_ps_mask(absW, _mm512_set1_ps(kSmallestW), _CMP_GE_OQ),
                                                       absW, _mm512_set1_ps(kLargestW), _CMP_LE_OQ);
      const __m512 dbxr = _mm512_mul_ps(col.dbx, r);
      const __m512 margin = _mm512_mul_ps(
          _mm512_set1_ps(kMarginScale),
          _mm512_add_ps(_mm512_add_ps(_mm512_abs_ps(dbxr), _mm512_mul_ps(_mm512_set1_ps(largest), _mm512_abs_ps(r))),
                        _mm512_set1_ps(float(firstRow_) + float(nRows_) + kMarginRows)));
      _mm512_storeu_ps(r_ + i, r);
      _mm512_storeu_ps(edge_ + i, _mm512_add_ps(margin, margin));
      const __m512 base = _mm512_add_ps(dbxr, shift);
      for (int h = 0; h < parts_; ++h) {
        // The rows of the part's first and last slice bound its rows; one row
        // more each way covers the approximation.
        const __m512i rowA = floorToInt(_mm512_fmadd_ps(_mm512_set1_ps(slices[h].first), r, base));
        const __m512i rowB = floorToInt(_mm512_fmadd_ps(_mm512_set1_ps(slices[h].last), r, base));
        __m512i start = _mm512_max_epi32(_mm512_sub_epi32(_mm512_min_epi32(rowA, rowB), one), zero);
        start = _mm512_min_epi32(start, _mm512_set1_epi32(lastStart_));
        const __m512i end = _mm512_min_epi32(_mm512_add_epi32(_mm512_max_epi32(rowA, rowB), one),
                                             _mm512_set1_epi32(nRows_ - 1));
        const __mmask16 fits =
            _mm512_mask_cmplt_epi32_mask(normal, end, _mm512_add_epi32(start, _mm512_set1_epi32(kSpan)));
        const __m512 k = _mm512_add_ps(dbxr, _mm512_add_ps(_mm512_sub_ps(shift, _mm512_cvtepi32_ps(start)), margin));
        const __mmask16 fast = lastStart_ >= 0 ? __mmask16(fits & col.insideU) : __mmask16(0);
        _mm512_storeu_si512(first_[h] + i,
                            _mm512_mask_mov_epi32(_mm512_set1_epi32(-1), fast, _mm512_add_epi32(columnStart, start)));
        _mm512_storeu_ps(k_[h] + i, k);
      }
    }
  }

  KVR_AVX512 __m512i floorToInt(__m512 t) {
    return _mm512_cvt_roundps_epi32(t, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  }

  // sum[0 ... 15] += the pixels of the slices of part h of column i (on the window).
  // reciprocal and edge: r_[i] and edge_[i] in every lane.
  KVR_AVX512_METHOD void addPart(int i, int h, __m512 b0, __mmask16 slices, __m512 reciprocal, __m512 edge,
                                 const float* values, float* sum) {
    const int first = first_[h][i];
    if (first < 0) return dividePart(i, b0, slices, sum);
    // t = v - firstRow - start + 0.5 + margin: its floor is the row from
    // start, and its fraction below twice the margin says "too close".
    const __m512 t = _mm512_fmadd_ps(b0, reciprocal, _mm512_set1_ps(k_[h][i]));
    const __m512 fraction = _mm512_reduce_ps(t, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    if (_mm512_mask_cmp_ps_mask(slices, fraction, edge, _CMP_LT_OQ) != 0)
      return dividePart(i, b0, slices, sum);
    const __m512i offset = floorToInt(t);
    // The start leaves 32 rows on the window: within them is on it.
    const __mmask16 inside = _mm512_mask_cmplt_epu32_mask(slices, offset, _mm512_set1_epi32(kSpan));
    const float* p = values + first;
    const __m512 value = _mm512_maskz_permutex2var_ps(inside, _mm512_loadu_ps(p), offset, _mm512_loadu_ps(p + kLanes));
    _mm512_storeu_ps(sum, _mm512_add_ps(_mm512_loadu_ps(sum), Avx512::zeroNaN(value)));
  }

  // The same sums with the division and a gather.
  KVR_AVX512_METHOD void dividePart(int i, __m512 b0, __mmask16 slices, float* sum) {
    const __m512 v = _mm512_div_ps(_mm512_add_ps(_mm512_set1_ps(dbx_[i]), b0), _mm512_set1_ps(w_[i]));
    const __mmask16 inside =
        _mm512_mask_cmp_ps_mask(_mm512_mask_cmp_ps_mask(slices, v, c_.lowV, _CMP_GT_OQ), v, c_.highV, _CMP_LT_OQ);
    if (inside == 0) return;
    const __m512i row = _mm512_sub_epi32(_mm512_cvttps_epi32(_mm512_add_ps(v, c_.belowHalf)), c_.firstRow);
    Avx512::addPixels(_mm512_add_epi32(row, _mm512_set1_epi32(column_[i])), inside, c_, sum);
  }

  const ProjectionMatrix& m_;
  const ColumnTileView& t_;
  Avx512::Window c_;
  __mmask16 slices_[kParts];  // the lanes of slices in the tile, per part
  int firstRow_, nRows_, lastStart_, parts_;
  float w_[kChunk], dbx_[kChunk], r_[kChunk], edge_[kChunk], k_[kParts][kChunk];
  int column_[kChunk], first_[kParts][kChunk];
};

}  // namespace

__attribute__((target("avx512f,avx512dq"), flatten)) void accumulateTileAvx512(const ProjectionMatrix& m,
                                                                               const RowWindowView& window,
                                                                               const TileView& t) {
  tileLoop<Avx512>(m, window, t);
}

__attribute__((target("avx512f,avx512dq"), flatten)) void accumulateColumnsAvx512(const ProjectionMatrix& m,
                                                                                  const RowWindowView& window,
                                                                                  const ColumnTileView& t) {
  ColumnLoop(m, window, t).run();
}

}  // namespace recon::detail

#else  // no x86 vector units: rowKernelSupported() reports them absent

namespace recon::detail {

void accumulateTileAvx512(const ProjectionMatrix& m, const RowWindowView& window, const TileView& tile) {
  accumulateTilePortable(m, window, tile);
}

void accumulateColumnsAvx512(const ProjectionMatrix&, const RowWindowView&, const ColumnTileView&) {}

}  // namespace recon::detail

#endif
