#pragma once
// The row and column passes of the host transforms for any lane width S
// (KissLanes.h: LaneSample, four lines; HostFftWide.cpp: eight). What depends
// on the width is found by overload on the sample type: gatherRows,
// gatherRow, scatterRows, storeRow, loadColumns and storeColumns
// (HostFftLines.h for four lanes). Only templates live here: the unit with
// the wider vectors includes this header where its vector instructions are
// enabled, and nothing it compiles from here is shared with other units.

#include "HostFftLines.h"
#include "KissLanes.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace kvr::detail {

template <class S>
constexpr int lanesOf = static_cast<int>(sizeof(S) / (2 * sizeof(float)));

template <class S>
int groupsOf(int lines) {
  return (lines + lanesOf<S> - 1) / lanesOf<S>;
}

// One plan per length and direction for the whole process; run() only reads
// its plan, so threads share it.
template <class S>
const KissLanePlanOf<S>* sharedLinePlan(int n, bool inverse) {
  static std::mutex mutex;
  static std::map<std::pair<int, bool>, std::unique_ptr<KissLanePlanOf<S>>> plans;
  const std::lock_guard<std::mutex> lock(mutex);
  auto& plan = plans[{n, inverse}];
  if (!plan) plan = std::make_unique<KissLanePlanOf<S>>(n, inverse);
  return plan.get();
}

// ---- any width ----

// A group of rows of an image as the lanes: rows past the last repeat it, so
// every lane holds finite samples; only the first `count` are written back.
template <class S>
struct RowGroupOf {
  static constexpr int lanes = lanesOf<S>;
  RowGroupOf(const kiss_fft_cpx* image, kiss_fft_cpx* target, int width, int height, int group) {
    const int first = group * lanes;
    count = std::min(lanes, height - first);
    for (int l = 0; l < lanes; ++l) {
      const size_t y = static_cast<size_t>(first + std::min(l, count - 1));
      from[l] = image + y * static_cast<size_t>(width);
      to[l] = target + y * static_cast<size_t>(width);
    }
  }
  // Samples 0 .. n - 1 of the rows into v, four at a time where they can.
  void getAll(S* v, int n) const {
    int k = 0;
    for (; k + kLanes <= n; k += kLanes) gatherRows(from, k, v + k);
    for (; k < n; ++k) gatherRow(from, k, v + k);
  }
  // Samples 0 .. n - 1 of every row from v.
  void putAll(const S* v, int n) const {
    int k = 0;
    for (; k + kLanes <= n; k += kLanes) scatterRows(v + k, to, k, count);
    for (; k < n; ++k) storeRow(v[k], to, k, count);
  }
  const kiss_fft_cpx* from[lanes];
  kiss_fft_cpx* to[lanes];
  int count;
};

// Column passes over columns 0 .. columns - 1: each gathers a lane group of
// columns at a time, kGroupsPerPass groups side by side.
template <class S>
int columnPassCount(int columns) {
  const int span = lanesOf<S> * kGroupsPerPass;
  return (columns + span - 1) / span;
}

// Column pass `pass` of src through line(in, out), which leaves the column's
// result in out, into the same columns of dst (may be src).
template <class S, class Line>
void columnPass(Line line, const kiss_fft_cpx* src, kiss_fft_cpx* dst, int width, int height, int columns, int pass,
                LineScratch<S>& s) {
  constexpr int lanes = lanesOf<S>;
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  const int x0 = pass * lanes * kGroupsPerPass;
  const int groups = std::min(kGroupsPerPass, groupsOf<S>(columns - x0));
  int count[kGroupsPerPass];
  for (int g = 0; g < groups; ++g) count[g] = std::min(lanes, columns - x0 - g * lanes);
  for (size_t y = 0; y < h; ++y) {
    // Rows lie a whole image width apart, too far for the hardware to guess.
    if (y + kPrefetchRows < h)
      for (int c = 0; c < groups * lanes; c += 2 * kLanes) prefetchForRead(src + (y + kPrefetchRows) * w + x0 + c);
    for (int g = 0; g < groups; ++g) loadColumns(src + y * w + x0 + g * lanes, count[g], &s.in[g * h + y]);
  }
  for (int g = 0; g < groups; ++g) line(s.in.data() + g * h, s.out.data() + g * h);
  for (size_t y = 0; y < h; ++y)
    for (int g = 0; g < groups; ++g) storeColumns(s.out[g * h + y], dst + y * w + x0 + g * lanes, count[g]);
}

// One line of filterSeparably: forward, times the factors, inverse over n,
// optionally the intensity; in is overwritten, the result left in out.
template <class S>
struct LineFilter {
  using L = decltype(S::r);
  const KissLanePlanOf<S>& forward;
  const KissLanePlanOf<S>& inverse;
  const kiss_fft_cpx* factors;
  bool intensity;

  void operator()(S* in, S* out) const {
    const int n = forward.size();
    forward.run(in, out);
    for (int k = 0; k < n; ++k) out[k] = out[k] * S{L::all(factors[k].r), L::all(factors[k].i)};
    inverse.run(out, in);
    const L divisor = L::all(static_cast<float>(n)), zero = L::all(0.0f);
    for (int k = 0; k < n; ++k) {
      const S v = {in[k].r / divisor, in[k].i / divisor};
      out[k] = intensity ? S{v.r * v.r + v.i * v.i, zero} : v;
    }
  }
};

// filterSeparably (HostFft.h) with lines S, on `threads` threads.
template <class S>
void filterSeparablyWith(kiss_fft_cpx* samples, int w, int h, const kiss_fft_cpx* rowFactors,
                         const kiss_fft_cpx* columnFactors, bool intensity, int threads) {
  const LineFilter<S> rowFilter{*sharedLinePlan<S>(w, false), *sharedLinePlan<S>(w, true), rowFactors, false};
  const LineFilter<S> columnFilter{*sharedLinePlan<S>(h, false), *sharedLinePlan<S>(h, true), columnFactors,
                                   intensity};
  // A row of equal samples has only the zero frequency, which a factor of 1 keeps.
  const bool keepFlatRows = rowFactors[0].r == 1.0f && rowFactors[0].i == 0.0f;
  // Two phases: rows, then columns.
  const int chunks[2] = {groupsOf<S>(h), columnPassCount<S>(w)};
  sharePhases(chunks, 2, threads, [&](int phase, int chunk) {
    LineScratch<S>& s = threadScratch<S>(w, h);
    if (phase == 1) return columnPass<S>(columnFilter, samples, samples, w, h, w, chunk, s);
    const RowGroupOf<S> rows(samples, samples, w, h, chunk);
    bool flat = keepFlatRows;
    for (int l = 0; flat && l < rows.count; ++l) flat = samplesAreEqual(rows.from[l], w);
    if (flat) return;
    rows.getAll(s.in.data(), w);
    rowFilter(s.in.data(), s.out.data());
    rows.putAll(s.out.data(), w);
  });
}

}  // namespace kvr::detail
