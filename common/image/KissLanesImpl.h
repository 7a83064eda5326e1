/*
 * Transforms as many independent lines at once as a sample has lanes, by a mixed-radix FFT. The
 * constructor fills one twiddle table and the list of factor pairs; run enters work, which
 * recurses through the pairs down to m of 1 and combines the parts in place with a butterfly on
 * the way back. At each level fstride * p * m equals n_, so all stages share the table by striding
 * through it. Nothing divides by n: forward then inverse gives n times the input.
 */
#pragma once
// Definitions of KissLanePlanOf, for the units that instantiate it with their
// sample type. The butterflies follow kiss_fft.c line by line (C_MUL, C_ADD,
// HALF_OF ...), with a lane vector where KISS has a float. A sample type S has
// members r and i of a lane type L with +, -, *, unary - and L::all(float),
// and S supports +, - and KISS's complex product *.

#include "KissLanes.h"

#include <cmath>
#include <vector>

namespace kvr::detail {

template <class S>
KissLanePlanOf<S>::KissLanePlanOf(int n, bool inverse) : n_(n), inverse_(inverse), factors_(kissFactors(n)) {
  twiddles_.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double pi = 3.141592653589793238462643383279502884197169399375105820974944;
    // Each angle is computed afresh in double and rounded to float once, so no error builds up
    // along the table. For n = 8 forward, i = 2 gives -pi/2, about (0, -1).
    double phase = -2 * pi * i / n;
    if (inverse) phase *= -1;
    using L = decltype(S::r);
    twiddles_.push_back(S{L::all(static_cast<float>(std::cos(phase))), L::all(static_cast<float>(std::sin(phase)))});
  }
}

// `out` must not overlap `in`: the leaf copies fill `out` while later samples of `in` are still to
// be read.
template <class S>
void KissLanePlanOf<S>::run(const S* in, S* out) const { work(out, in, 1, factors_.data()); }

// A DFT of size p * m as p DFTs of size m over decimated input, recombined.
template <class S>
void KissLanePlanOf<S>::work(S* out, const S* in, size_t fstride, const int* factors) const {
  S* const begin = out;
  const int p = *factors++;
  const int m = *factors++;
  const S* const end = out + static_cast<size_t>(p) * m;
  if (m == 1) {
    do {
      *out = *in;
      in += fstride;
    } while (++out != end);
  } else {
    do {
      // With pairs (4,2),(2,1) for n = 8, the first call gets stride 4 and copies in[0] and in[4],
      // the second in[1] and in[5].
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

template <class S>
void KissLanePlanOf<S>::butterfly2(S* F, size_t fstride, int m) const {
  S* F2 = F + m;
  const S* tw = twiddles_.data();
  do {
    // Both outputs need the old *F, so *F is overwritten last.
    const S t = *F2 * *tw;
    tw += fstride;
    *F2 = *F - t;
    *F = *F + t;
    ++F2;
    ++F;
  } while (--m);
}

template <class S>
void KissLanePlanOf<S>::butterfly3(S* F, size_t fstride, int m) const {
  size_t k = static_cast<size_t>(m);
  const size_t m2 = 2 * k;
  const S *tw1 = twiddles_.data(), *tw2 = twiddles_.data();
  // fstride * m is n / 3, so this is the sine of a third of a turn: about -0.866 forward, +0.866
  // inverse.
  const decltype(S::r) epi3 = twiddles_[fstride * m].i;
  const decltype(S::r) half = decltype(S::r)::all(0.5f);
  do {
    const S s1 = F[m] * *tw1;
    const S s2 = F[m2] * *tw2;
    const S s3 = s1 + s2;
    S s0 = s1 - s2;
    tw1 += fstride;
    tw2 += fstride * 2;
    F[m].r = F->r - s3.r * half;
    F[m].i = F->i - s3.i * half;
    s0 = {s0.r * epi3, s0.i * epi3};
    *F = *F + s3;
    // F[m] still holds the midpoint both outputs share, so F[m2] must be taken from it first.
    F[m2].r = F[m].r + s0.i;
    F[m2].i = F[m].i - s0.r;
    F[m].r = F[m].r - s0.i;
    F[m].i = F[m].i + s0.r;
    ++F;
  } while (--k);
}

template <class S>
void KissLanePlanOf<S>::butterfly4(S* F, size_t fstride, int m) const {
  const size_t m1 = static_cast<size_t>(m), m2 = 2 * m1, m3 = 3 * m1;
  const S *tw1 = twiddles_.data(), *tw2 = tw1, *tw3 = tw1;
  for (size_t k = m1; k > 0; --k) {
    const S s0 = F[m1] * *tw1;
    const S s1 = F[m2] * *tw2;
    const S s2 = F[m3] * *tw3;
    const S s5 = *F - s1;
    *F = *F + s1;
    const S s3 = s0 + s2;
    const S s4 = s0 - s2;
    F[m2] = *F - s3;
    tw1 += fstride;
    tw2 += fstride * 2;
    tw3 += fstride * 3;
    *F = *F + s3;
    // The quarter turn of s4 is done by swapping its parts, not by a twiddle, so the direction has
    // to be chosen here.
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

template <class S>
void KissLanePlanOf<S>::butterfly5(S* F, size_t fstride, int m) const {
  const S ya = twiddles_[fstride * m];
  const S yb = twiddles_[fstride * 2 * m];
  S *F0 = F, *F1 = F + m, *F2 = F + 2 * m, *F3 = F + 3 * m, *F4 = F + 4 * m;
  const S* tw = twiddles_.data();
  for (int u = 0; u < m; ++u) {
    const S s0 = *F0;
    const S s1 = *F1 * tw[u * fstride];
    const S s2 = *F2 * tw[2 * u * fstride];
    const S s3 = *F3 * tw[3 * u * fstride];
    const S s4 = *F4 * tw[4 * u * fstride];
    const S s7 = s1 + s4;
    const S s10 = s1 - s4;
    const S s8 = s2 + s3;
    const S s9 = s2 - s3;
    F0->r = F0->r + (s7.r + s8.r);
    F0->i = F0->i + (s7.i + s8.i);
    const S s5 = {s0.r + s7.r * ya.r + s8.r * yb.r, s0.i + s7.i * ya.r + s8.i * yb.r};
    const S s6 = {s10.i * ya.i + s9.i * yb.i, -(s10.r * ya.i) - s9.r * yb.i};
    *F1 = s5 - s6;
    *F4 = s5 + s6;
    // Output 2 swaps the roles of ya and yb: doubling yb's angle gives four fifths of a turn, with
    // ya's cosine and the opposite sine, hence the changed sign in s12.
    const S s11 = {s0.r + s7.r * yb.r + s8.r * ya.r, s0.i + s7.i * yb.r + s8.i * ya.r};
    const S s12 = {-(s10.i * yb.i) + s9.i * ya.i, s10.r * yb.i - s9.r * ya.i};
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
template <class S>
void KissLanePlanOf<S>::butterflyGeneric(S* F, size_t fstride, int m, int p) const {
  // The outputs overwrite the inputs they are summed from, so each column is copied out first.
  std::vector<S> scratch(static_cast<size_t>(p));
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
        // One subtraction is enough, as fstride * k stays below n_. For n = 7 and k = 5 the index
        // runs 5, 3, 1, 6, 4, 2.
        if (twidx >= static_cast<size_t>(n_)) twidx -= static_cast<size_t>(n_);
        F[k] = F[k] + scratch[static_cast<size_t>(q)] * twiddles_[twidx];
      }
      k += m;
    }
  }
}

}  // namespace kvr::detail
