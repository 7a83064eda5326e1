// Eight lanes as one AVX vector, and the passes of HostFftPasses.h compiled for
// them. Everything after the target pragma may use AVX2 and runs only after
// wideLanesAvailable() said yes; the headers before it stay portable, so no
// inline function shared with other units is built with AVX.

#include "HostFftWide.h"

#include "HostFftLines.h"
#include "KissLanes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#if defined(KVR_LANES_SSE) && defined(__GNUC__) && !defined(__clang__)  // GCC's target pragma

#include <immintrin.h>

namespace kvr::detail {

bool wideLanesAvailable() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}

}  // namespace kvr::detail

#pragma GCC push_options
#pragma GCC target("avx2")

namespace kvr::detail {

// Eight floats, one per line; element-wise IEEE single precision.
// (The operators stand outside the class: GCC does not give friends defined
// in a class the target of the pragma. The alignment is explicit: code built
// without AVX, such as std::vector's allocation, sees __m256 aligned to 16.)
struct alignas(32) Lanes8 {
  __m256 v;
  static Lanes8 all(float a);
};

inline Lanes8 Lanes8::all(float a) { return {_mm256_set1_ps(a)}; }
inline Lanes8 operator+(Lanes8 a, Lanes8 b) { return {_mm256_add_ps(a.v, b.v)}; }
inline Lanes8 operator-(Lanes8 a, Lanes8 b) { return {_mm256_sub_ps(a.v, b.v)}; }
inline Lanes8 operator*(Lanes8 a, Lanes8 b) { return {_mm256_mul_ps(a.v, b.v)}; }
inline Lanes8 operator/(Lanes8 a, Lanes8 b) { return {_mm256_div_ps(a.v, b.v)}; }
inline Lanes8 operator-(Lanes8 a) { return {_mm256_xor_ps(a.v, _mm256_set1_ps(-0.0f))}; }

struct LaneSample8 {
  Lanes8 r, i;
};

inline LaneSample8 operator+(const LaneSample8& a, const LaneSample8& b) { return {a.r + b.r, a.i + b.i}; }
inline LaneSample8 operator-(const LaneSample8& a, const LaneSample8& b) { return {a.r - b.r, a.i - b.i}; }
// KISS's C_MUL, as for four lanes.
inline LaneSample8 operator*(const LaneSample8& a, const LaneSample8& b) {
  return {a.r * b.r - a.i * b.i, a.r * b.i + a.i * b.r};
}

// Lines 0 .. 3 in the low half, 4 .. 7 in the high half.
inline LaneSample8 joined(const LaneSample& low, const LaneSample& high) {
  return {{_mm256_set_m128(high.r.v, low.r.v)}, {_mm256_set_m128(high.i.v, low.i.v)}};
}
inline LaneSample lowHalf(const LaneSample8& s) { return {{_mm256_castps256_ps128(s.r.v)}, {_mm256_castps256_ps128(s.i.v)}}; }
inline LaneSample highHalf(const LaneSample8& s) {
  return {{_mm256_extractf128_ps(s.r.v, 1)}, {_mm256_extractf128_ps(s.i.v, 1)}};
}

inline void gatherRows(const kiss_fft_cpx* const* rows, int k, LaneSample8* out) {
  LaneSample low[kLanes], high[kLanes];
  gatherLines4(rows, k, low);
  gatherLines4(rows + kLanes, k, high);
  for (int j = 0; j < kLanes; ++j) out[j] = joined(low[j], high[j]);
}

inline void gatherRow(const kiss_fft_cpx* const* rows, int k, LaneSample8* out) {
  *out = joined(gatherLines(rows, k), gatherLines(rows + kLanes, k));
}

inline void scatterRows(const LaneSample8* in, kiss_fft_cpx* const* rows, int k, int count) {
  LaneSample low[kLanes], high[kLanes];
  for (int j = 0; j < kLanes; ++j) {
    low[j] = lowHalf(in[j]);
    high[j] = highHalf(in[j]);
  }
  scatterLines4(low, rows, k, std::min(count, kLanes));
  scatterLines4(high, rows + kLanes, k, std::max(count - kLanes, 0));
}

inline void storeRow(const LaneSample8& v, kiss_fft_cpx* const* rows, int k, int count) {
  float r[2 * kLanes], i[2 * kLanes];
  _mm256_storeu_ps(r, v.r.v);
  _mm256_storeu_ps(i, v.i.v);
  for (int l = 0; l < count; ++l) rows[l][k] = kiss_fft_cpx{r[l], i[l]};
}

// Eight adjacent columns of one row; lanes past `count` read zeros and are not written.
inline void loadColumns(const kiss_fft_cpx* row, int count, LaneSample8* out) {
  kiss_fft_cpx s[2 * kLanes] = {};
  if (count < 2 * kLanes) row = std::copy(row, row + count, s) - count;
  *out = joined(loadAdjacent(row), loadAdjacent(row + kLanes));
}

inline void storeColumns(const LaneSample8& v, kiss_fft_cpx* row, int count) {
  kiss_fft_cpx s[2 * kLanes];
  kiss_fft_cpx* target = count < 2 * kLanes ? s : row;
  storeAdjacent(lowHalf(v), target);
  storeAdjacent(highHalf(v), target + kLanes);
  if (target == s) std::copy(s, s + count, row);
}

}  // namespace kvr::detail

// The templates, here so that they are compiled for AVX2.
#include "KissLanesImpl.h"
#include "HostFftPasses.h"

namespace kvr::detail {

template class KissLanePlanOf<LaneSample8>;

void filterSeparablyWide(kiss_fft_cpx* samples, int width, int height, const kiss_fft_cpx* rowFactors,
                         const kiss_fft_cpx* columnFactors, bool intensity, int threads) {
  filterSeparablyWith<LaneSample8>(samples, width, height, rowFactors, columnFactors, intensity, threads);
}

}  // namespace kvr::detail

#pragma GCC pop_options

#else

namespace kvr::detail {

bool wideLanesAvailable() { return false; }

void filterSeparablyWide(kiss_fft_cpx* samples, int width, int height, const kiss_fft_cpx* rowFactors,
                         const kiss_fft_cpx* columnFactors, bool intensity, int threads) {
  filterSeparablyFourLanes(samples, width, height, rowFactors, columnFactors, intensity, threads);
}

}  // namespace kvr::detail

#endif
