// The butterflies follow kiss_fft.c line by line (C_MUL, C_ADD, HALF_OF ...),
// with a lane vector where KISS has a float.

#include "KissLanes.h"

#include <cmath>

namespace kvr::detail {

namespace {

// kf_factor: fours first, then twos, then odd numbers up to the square root;
// (radix, remaining length) per stage.
std::vector<int> kissFactors(int n) {
  std::vector<int> factors;
  int p = 4;
  const double floorSqrt = std::floor(std::sqrt(static_cast<double>(n)));
  do {
    while (n % p) {
      switch (p) {
        case 4: p = 2; break;
        case 2: p = 3; break;
        default: p += 2; break;
      }
      if (p > floorSqrt) p = n;  // no more factors
    }
    n /= p;
    factors.push_back(p);
    factors.push_back(n);
  } while (n > 1);
  return factors;
}

}  // namespace

KissLanePlan::KissLanePlan(int n, bool inverse) : n_(n), inverse_(inverse), factors_(kissFactors(n)) {
  twiddles_.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double pi = 3.141592653589793238462643383279502884197169399375105820974944;
    double phase = -2 * pi * i / n;
    if (inverse) phase *= -1;
    twiddles_.push_back(broadcast(kiss_fft_cpx{static_cast<float>(std::cos(phase)), static_cast<float>(std::sin(phase))}));
  }
}

void KissLanePlan::run(const LaneSample* in, LaneSample* out) const { work(out, in, 1, factors_.data()); }

// A DFT of size p * m as p DFTs of size m over decimated input, recombined.
void KissLanePlan::work(LaneSample* out, const LaneSample* in, size_t fstride, const int* factors) const {
  LaneSample* const begin = out;
  const int p = *factors++;
  const int m = *factors++;
  const LaneSample* const end = out + static_cast<size_t>(p) * m;
  if (m == 1) {
    do {
      *out = *in;
      in += fstride;
    } while (++out != end);
  } else {
    do {
      work(out, in, fstride * p, factors);
      in += fstride;
    } while ((out += m) != end);
  }
  switch (p) {
    case 2: butterfly2(begin, fstride, m); break;
    case 3: butterfly3(begin, fstride, m); break;
    case 4: butterfly4(begin, fstride, m); break;
    case 5: butterfly5(begin, fstride, m); break;
    default: butterflyGeneric(begin, fstride, m, p); break;
  }
}

void KissLanePlan::butterfly2(LaneSample* F, size_t fstride, int m) const {
  LaneSample* F2 = F + m;
  const LaneSample* tw = twiddles_.data();
  do {
    const LaneSample t = *F2 * *tw;
    tw += fstride;
    *F2 = *F - t;
    *F = *F + t;
    ++F2;
    ++F;
  } while (--m);
}

void KissLanePlan::butterfly3(LaneSample* F, size_t fstride, int m) const {
  size_t k = static_cast<size_t>(m);
  const size_t m2 = 2 * k;
  const LaneSample *tw1 = twiddles_.data(), *tw2 = twiddles_.data();
  const Lanes epi3 = twiddles_[fstride * m].i;
  const Lanes half = Lanes::all(0.5f);
  do {
    const LaneSample s1 = F[m] * *tw1;
    const LaneSample s2 = F[m2] * *tw2;
    const LaneSample s3 = s1 + s2;
    LaneSample s0 = s1 - s2;
    tw1 += fstride;
    tw2 += fstride * 2;
    F[m].r = F->r - s3.r * half;
    F[m].i = F->i - s3.i * half;
    s0 = {s0.r * epi3, s0.i * epi3};
    *F = *F + s3;
    F[m2].r = F[m].r + s0.i;
    F[m2].i = F[m].i - s0.r;
    F[m].r = F[m].r - s0.i;
    F[m].i = F[m].i + s0.r;
    ++F;
  } while (--k);
}

void KissLanePlan::butterfly4(LaneSample* F, size_t fstride, int m) const {
  const size_t m1 = static_cast<size_t>(m), m2 = 2 * m1, m3 = 3 * m1;
  const LaneSample *tw1 = twiddles_.data(), *tw2 = tw1, *tw3 = tw1;
  for (size_t k = m1; k > 0; --k) {
    const LaneSample s0 = F[m1] * *tw1;
    const LaneSample s1 = F[m2] * *tw2;
    const LaneSample s2 = F[m3] * *tw3;
    const LaneSample s5 = *F - s1;
    *F = *F + s1;
    const LaneSample s3 = s0 + s2;
    const LaneSample s4 = s0 - s2;
    F[m2] = *F - s3;
    tw1 += fstride;
    tw2 += fstride * 2;
    tw3 += fstride * 3;
    *F = *F + s3;
    if (inverse_) {
      F[m1] = {s5.r - s4.i, s5.i + s4.r};
      F[m3] = {s5.r + s4.i, s5.i - s4.r};
    } else {
      F[m1] = {s5.r + s4.i, s5.i - s4.r};
      F[m3] = {s5.r - s4.i, s5.i + s4.r};
    }
    ++F;
  }
}

void KissLanePlan::butterfly5(LaneSample* F, size_t fstride, int m) const {
  const LaneSample ya = twiddles_[fstride * m];
  const LaneSample yb = twiddles_[fstride * 2 * m];
  LaneSample *F0 = F, *F1 = F + m, *F2 = F + 2 * m, *F3 = F + 3 * m, *F4 = F + 4 * m;
  const LaneSample* tw = twiddles_.data();
  for (int u = 0; u < m; ++u) {
    const LaneSample s0 = *F0;
    const LaneSample s1 = *F1 * tw[u * fstride];
    const LaneSample s2 = *F2 * tw[2 * u * fstride];
    const LaneSample s3 = *F3 * tw[3 * u * fstride];
    const LaneSample s4 = *F4 * tw[4 * u * fstride];
    const LaneSample s7 = s1 + s4;
    const LaneSample s10 = s1 - s4;
    const LaneSample s8 = s2 + s3;
    const LaneSample s9 = s2 - s3;
    F0->r = F0->r + (s7.r + s8.r);
    F0->i = F0->i + (s7.i + s8.i);
    const LaneSample s5 = {s0.r + s7.r * ya.r + s8.r * yb.r, s0.i + s7.i * ya.r + s8.i * yb.r};
    const LaneSample s6 = {s10.i * ya.i + s9.i * yb.i, -(s10.r * ya.i) - s9.r * yb.i};
    *F1 = s5 - s6;
    *F4 = s5 + s6;
    const LaneSample s11 = {s0.r + s7.r * yb.r + s8.r * ya.r, s0.i + s7.i * yb.r + s8.i * ya.r};
    const LaneSample s12 = {-(s10.i * yb.i) + s9.i * ya.i, s10.r * yb.i - s9.r * ya.i};
    *F2 = s11 + s12;
    *F3 = s11 - s12;
    ++F0;
    ++F1;
    ++F2;
    ++F3;
    ++F4;
  }
}

// Any other radix: p sums of p terms per output, with a scratch of p samples.
void KissLanePlan::butterflyGeneric(LaneSample* F, size_t fstride, int m, int p) const {
  std::vector<LaneSample> scratch(static_cast<size_t>(p));
  for (int u = 0; u < m; ++u) {
    int k = u;
    for (int q1 = 0; q1 < p; ++q1) {
      scratch[static_cast<size_t>(q1)] = F[k];
      k += m;
    }
    k = u;
    for (int q1 = 0; q1 < p; ++q1) {
      size_t twidx = 0;
      F[k] = scratch[0];
      for (int q = 1; q < p; ++q) {
        twidx += fstride * static_cast<size_t>(k);
        if (twidx >= static_cast<size_t>(n_)) twidx -= static_cast<size_t>(n_);
        F[k] = F[k] + scratch[static_cast<size_t>(q)] * twiddles_[twidx];
      }
      k += m;
    }
  }
}

}  // namespace kvr::detail
