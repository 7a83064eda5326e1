// AVX2 and AVX-512 versions of the back-projection's row loop. Each mirrors
// accumulateRowPortable() and nearestPixel() operation for operation, so the
// sums are bit-identical; only the gathers are new. Compiled for any x86-64
// through target attributes and chosen at run time.

#include "BackprojectionRow.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

namespace recon::detail {
namespace {

__attribute__((target("avx2"))) __m256i nearestPixel8(__m256 c, int n) {
  c = _mm256_max_ps(c, _mm256_set1_ps(-1.0f));  // NaN takes the second operand: -1
  c = _mm256_min_ps(c, _mm256_set1_ps(float(n)));
  __m256i i = _mm256_cvttps_epi32(c);
  const __m256 rest = _mm256_sub_ps(c, _mm256_cvtepi32_ps(i));
  const __m256i up = _mm256_castps_si256(_mm256_cmp_ps(rest, _mm256_set1_ps(0.5f), _CMP_GE_OQ));
  const __m256i down = _mm256_castps_si256(_mm256_cmp_ps(rest, _mm256_set1_ps(-0.5f), _CMP_LE_OQ));
  i = _mm256_add_epi32(_mm256_sub_epi32(i, up), down);  // masks are -1 where true
  return _mm256_or_si256(i, _mm256_cmpgt_epi32(i, _mm256_set1_epi32(n - 1)));
}

__attribute__((target("avx512f"))) __m512i nearestPixel16(__m512 c, int n) {
  c = _mm512_max_ps(c, _mm512_set1_ps(-1.0f));
  c = _mm512_min_ps(c, _mm512_set1_ps(float(n)));
  __m512i i = _mm512_cvttps_epi32(c);
  const __m512 rest = _mm512_sub_ps(c, _mm512_cvtepi32_ps(i));
  const __m512i one = _mm512_set1_epi32(1);
  i = _mm512_mask_add_epi32(i, _mm512_cmp_ps_mask(rest, _mm512_set1_ps(0.5f), _CMP_GE_OQ), i, one);
  i = _mm512_mask_sub_epi32(i, _mm512_cmp_ps_mask(rest, _mm512_set1_ps(-0.5f), _CMP_LE_OQ), i, one);
  return _mm512_mask_mov_epi32(i, _mm512_cmpgt_epi32_mask(i, _mm512_set1_epi32(n - 1)), _mm512_set1_epi32(-1));
}

}  // namespace

__attribute__((target("avx2"))) void accumulateRowAvx2(const DetectorLine& line, const RowWindowView& window,
                                                        int sizeX, float* sum) {
  const __m256 lanes = _mm256_setr_ps(0.f, 1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f);
  const __m256 da = _mm256_set1_ps(line.da), a0 = _mm256_set1_ps(line.a0);
  const __m256 db = _mm256_set1_ps(line.db), b0 = _mm256_set1_ps(line.b0);
  const __m256 dw = _mm256_set1_ps(line.dw), w0 = _mm256_set1_ps(line.w0);
  const __m256i width = _mm256_set1_epi32(window.width), firstRow = _mm256_set1_epi32(window.firstRow);
  const int rowLimit = window.firstRow + window.nRows;
  const int vectorEnd = sizeX - sizeX % 8;
  for (int x = 0; x < vectorEnd; x += 8) {
    const __m256 fx = _mm256_add_ps(_mm256_set1_ps(float(x)), lanes);
    const __m256 w = _mm256_add_ps(_mm256_mul_ps(dw, fx), w0);
    const __m256 u = _mm256_div_ps(_mm256_add_ps(_mm256_mul_ps(da, fx), a0), w);
    const __m256 v = _mm256_div_ps(_mm256_add_ps(_mm256_mul_ps(db, fx), b0), w);
    const __m256i iu = nearestPixel8(u, window.width);
    const __m256i ir = _mm256_sub_epi32(nearestPixel8(v, rowLimit), firstRow);
    const __m256i inside = _mm256_cmpgt_epi32(_mm256_or_si256(iu, ir), _mm256_set1_epi32(-1));
    const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(ir, width), iu);
    __m256 value = _mm256_mask_i32gather_ps(_mm256_setzero_ps(), window.values, index,
                                            _mm256_castsi256_ps(inside), 4);
    value = _mm256_and_ps(value, _mm256_cmp_ps(value, value, _CMP_ORD_Q));  // NaN adds nothing
    _mm256_storeu_ps(sum + x, _mm256_add_ps(_mm256_loadu_ps(sum + x), value));
  }
  accumulateRowPortable(line, window, vectorEnd, sizeX, sum);
}

__attribute__((target("avx512f"))) void accumulateRowAvx512(const DetectorLine& line, const RowWindowView& window,
                                                             int sizeX, float* sum) {
  const __m512 lanes = _mm512_setr_ps(0.f, 1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f, 8.f, 9.f, 10.f, 11.f, 12.f, 13.f,
                                      14.f, 15.f);
  const __m512 da = _mm512_set1_ps(line.da), a0 = _mm512_set1_ps(line.a0);
  const __m512 db = _mm512_set1_ps(line.db), b0 = _mm512_set1_ps(line.b0);
  const __m512 dw = _mm512_set1_ps(line.dw), w0 = _mm512_set1_ps(line.w0);
  const __m512i width = _mm512_set1_epi32(window.width), firstRow = _mm512_set1_epi32(window.firstRow);
  const int rowLimit = window.firstRow + window.nRows;
  const int vectorEnd = sizeX - sizeX % 16;
  for (int x = 0; x < vectorEnd; x += 16) {
    const __m512 fx = _mm512_add_ps(_mm512_set1_ps(float(x)), lanes);
    const __m512 w = _mm512_add_ps(_mm512_mul_ps(dw, fx), w0);
    const __m512 u = _mm512_div_ps(_mm512_add_ps(_mm512_mul_ps(da, fx), a0), w);
    const __m512 v = _mm512_div_ps(_mm512_add_ps(_mm512_mul_ps(db, fx), b0), w);
    const __m512i iu = nearestPixel16(u, window.width);
    const __m512i ir = _mm512_sub_epi32(nearestPixel16(v, rowLimit), firstRow);
    const __mmask16 inside = _mm512_cmpgt_epi32_mask(_mm512_or_si512(iu, ir), _mm512_set1_epi32(-1));
    const __m512i index = _mm512_add_epi32(_mm512_mullo_epi32(ir, width), iu);
    const __m512 value = _mm512_mask_i32gather_ps(_mm512_setzero_ps(), inside, index, window.values, 4);
    const __mmask16 ordered = _mm512_cmp_ps_mask(value, value, _CMP_ORD_Q);  // NaN adds nothing
    const __m512 s = _mm512_loadu_ps(sum + x);
    _mm512_storeu_ps(sum + x, _mm512_mask_add_ps(s, ordered, s, value));
  }
  accumulateRowPortable(line, window, vectorEnd, sizeX, sum);
}

}  // namespace recon::detail

#else  // no x86 vector units: rowKernelSupported() reports them absent

namespace recon::detail {

void accumulateRowAvx2(const DetectorLine& line, const RowWindowView& window, int sizeX, float* sum) {
  accumulateRowPortable(line, window, 0, sizeX, sum);
}

void accumulateRowAvx512(const DetectorLine& line, const RowWindowView& window, int sizeX, float* sum) {
  accumulateRowPortable(line, window, 0, sizeX, sum);
}

}  // namespace recon::detail

#endif
