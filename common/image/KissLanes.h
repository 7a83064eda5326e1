#pragma once
// KISS FFT's mixed-radix transform run on four lines at once, one per lane of
// a four-float vector: the host 2-D transform (HostFft.cpp) feeds it four rows
// or four adjacent columns of an image. Each lane computes what kiss_fft
// computes for its line: the same factorisation (radix 4 first, then 2, 3, 5
// and larger primes), the same twiddles and the same butterflies, transcribed
// from KISS FFT (kiss_fft.c and kissfft.hh, Copyright (c) 2003-2010 Mark
// Borgerding, BSD-3-Clause). Four lanes cost little more than one line, which
// the one-line library call cannot offer.

#include <kiss_fft.h>

#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KVR_LANES_SSE 1
#endif

namespace kvr::detail {

constexpr int kLanes = 4;

// Four floats, one per line; element-wise IEEE single precision.
struct Lanes {
#ifdef KVR_LANES_SSE
  __m128 v;
  static Lanes of(float a, float b, float c, float d) { return {_mm_setr_ps(a, b, c, d)}; }
  static Lanes all(float a) { return {_mm_set1_ps(a)}; }
  void store(float* out) const { _mm_storeu_ps(out, v); }
  friend Lanes operator+(Lanes a, Lanes b) { return {_mm_add_ps(a.v, b.v)}; }
  friend Lanes operator-(Lanes a, Lanes b) { return {_mm_sub_ps(a.v, b.v)}; }
  friend Lanes operator*(Lanes a, Lanes b) { return {_mm_mul_ps(a.v, b.v)}; }
  friend Lanes operator/(Lanes a, Lanes b) { return {_mm_div_ps(a.v, b.v)}; }
  friend Lanes operator-(Lanes a) { return {_mm_xor_ps(a.v, _mm_set1_ps(-0.0f))}; }
#else
  float v[kLanes];
  static Lanes of(float a, float b, float c, float d) { return {{a, b, c, d}}; }
  static Lanes all(float a) { return {{a, a, a, a}}; }
  void store(float* out) const {
    for (int l = 0; l < kLanes; ++l) out[l] = v[l];
  }
  template <class Op>
  friend Lanes zip(Lanes a, Lanes b, Op op) {
    Lanes c;
    for (int l = 0; l < kLanes; ++l) c.v[l] = op(a.v[l], b.v[l]);
    return c;
  }
  friend Lanes operator+(Lanes a, Lanes b) { return zip(a, b, [](float x, float y) { return x + y; }); }
  friend Lanes operator-(Lanes a, Lanes b) { return zip(a, b, [](float x, float y) { return x - y; }); }
  friend Lanes operator*(Lanes a, Lanes b) { return zip(a, b, [](float x, float y) { return x * y; }); }
  friend Lanes operator/(Lanes a, Lanes b) { return zip(a, b, [](float x, float y) { return x / y; }); }
  friend Lanes operator-(Lanes a) { return zip(a, a, [](float x, float) { return -x; }); }
#endif
};

// One complex sample of each of the four lines.
struct LaneSample {
  Lanes r, i;
};

inline LaneSample operator+(const LaneSample& a, const LaneSample& b) { return {a.r + b.r, a.i + b.i}; }
inline LaneSample operator-(const LaneSample& a, const LaneSample& b) { return {a.r - b.r, a.i - b.i}; }
// KISS's C_MUL: (a.r b.r - a.i b.i, a.r b.i + a.i b.r).
inline LaneSample operator*(const LaneSample& a, const LaneSample& b) {
  return {a.r * b.r - a.i * b.i, a.r * b.i + a.i * b.r};
}
inline LaneSample conjugate(const LaneSample& a) { return {a.r, -a.i}; }
inline kiss_fft_cpx conjugate(const kiss_fft_cpx& a) { return kiss_fft_cpx{a.r, -a.i}; }
inline LaneSample broadcast(const kiss_fft_cpx& a) { return {Lanes::all(a.r), Lanes::all(a.i)}; }

// Sample k of four lines; line l starts at lines[l].
inline LaneSample gatherLines(const kiss_fft_cpx* const lines[kLanes], int k) {
  return {Lanes::of(lines[0][k].r, lines[1][k].r, lines[2][k].r, lines[3][k].r),
          Lanes::of(lines[0][k].i, lines[1][k].i, lines[2][k].i, lines[3][k].i)};
}

// Samples k .. k + 3 of four lines into out[0 .. 3] (a 4 x 4 transpose).
inline void gatherLines4(const kiss_fft_cpx* const lines[kLanes], int k, LaneSample out[kLanes]) {
#ifdef KVR_LANES_SSE
  __m128 re[kLanes], im[kLanes];
  for (int l = 0; l < kLanes; ++l) {
    const __m128 a = _mm_loadu_ps(&lines[l][k].r), b = _mm_loadu_ps(&lines[l][k + 2].r);
    re[l] = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    im[l] = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
  }
  _MM_TRANSPOSE4_PS(re[0], re[1], re[2], re[3]);
  _MM_TRANSPOSE4_PS(im[0], im[1], im[2], im[3]);
  for (int j = 0; j < kLanes; ++j) out[j] = {{re[j]}, {im[j]}};
#else
  for (int j = 0; j < kLanes; ++j) out[j] = gatherLines(lines, k + j);
#endif
}

// in[0 .. 3] into samples k .. k + 3 of the first `count` of four lines.
inline void scatterLines4(const LaneSample in[kLanes], kiss_fft_cpx* const lines[kLanes], int k, int count) {
#ifdef KVR_LANES_SSE
  __m128 re[kLanes], im[kLanes];
  for (int j = 0; j < kLanes; ++j) {
    re[j] = in[j].r.v;
    im[j] = in[j].i.v;
  }
  _MM_TRANSPOSE4_PS(re[0], re[1], re[2], re[3]);
  _MM_TRANSPOSE4_PS(im[0], im[1], im[2], im[3]);
  for (int l = 0; l < count; ++l) {
    _mm_storeu_ps(&lines[l][k].r, _mm_unpacklo_ps(re[l], im[l]));
    _mm_storeu_ps(&lines[l][k + 2].r, _mm_unpackhi_ps(re[l], im[l]));
  }
#else
  for (int j = 0; j < kLanes; ++j)
    for (int l = 0; l < count; ++l) lines[l][k + j] = kiss_fft_cpx{in[j].r.v[l], in[j].i.v[l]};
#endif
}

// Four consecutive samples (four adjacent columns of one row) as the lanes.
inline LaneSample loadAdjacent(const kiss_fft_cpx* s) {
#ifdef KVR_LANES_SSE
  const __m128 a = _mm_loadu_ps(&s[0].r), b = _mm_loadu_ps(&s[2].r);
  return {{_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))}, {_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))}};
#else
  return {Lanes::of(s[0].r, s[1].r, s[2].r, s[3].r), Lanes::of(s[0].i, s[1].i, s[2].i, s[3].i)};
#endif
}

inline void storeAdjacent(const LaneSample& v, kiss_fft_cpx* s) {
#ifdef KVR_LANES_SSE
  _mm_storeu_ps(&s[0].r, _mm_unpacklo_ps(v.r.v, v.i.v));
  _mm_storeu_ps(&s[2].r, _mm_unpackhi_ps(v.r.v, v.i.v));
#else
  for (int l = 0; l < kLanes; ++l) s[l] = kiss_fft_cpx{v.r.v[l], v.i.v[l]};
#endif
}

inline void prefetchForRead(const kiss_fft_cpx* p) {
#ifdef KVR_LANES_SSE
  _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_T0);
#else
  (void)p;
#endif
}

// kf_factor: fours first, then twos, then odd numbers up to the square root;
// (radix, remaining length) per stage.
std::vector<int> kissFactors(int n);

// The KISS plan of one length and direction for as many lines at a time as
// the sample type S has lanes (LaneSample: four; the AVX unit adds eight).
// Definitions in KissLanesImpl.h.
template <class S>
class KissLanePlanOf {
public:
  KissLanePlanOf(int n, bool inverse);
  // out[k] = sum_j in[j] exp(-+2 pi i j k / n), unnormalised, per lane; in and
  // out hold n samples each and do not overlap. Read-only: threads share it.
  void run(const S* in, S* out) const;
  int size() const { return n_; }

private:
  void work(S* out, const S* in, size_t fstride, const int* factors) const;
  void butterfly2(S* out, size_t fstride, int m) const;
  void butterfly3(S* out, size_t fstride, int m) const;
  void butterfly4(S* out, size_t fstride, int m) const;
  void butterfly5(S* out, size_t fstride, int m) const;
  void butterflyGeneric(S* out, size_t fstride, int m, int p) const;

  int n_;
  bool inverse_;
  std::vector<int> factors_;  // (radix, remaining length) per stage
  std::vector<S> twiddles_;   // exp(-+2 pi i k / n), the same in every lane
};

using KissLanePlan = KissLanePlanOf<LaneSample>;
extern template class KissLanePlanOf<LaneSample>;

}  // namespace kvr::detail
