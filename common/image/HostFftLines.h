#pragma once
// What the host transforms share for every lane width (KissLanes.h): the
// thread count of a size, the line buffers each thread keeps, and the access
// to four rows or four columns at a time. The passes are shared among threads
// as the phases of one sharePhases call (common/core/ChunkCrew.h).

#include "KissLanes.h"
#include "common/core/ChunkCrew.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace kvr::detail {

// Column groups gathered per pass over the rows: 4 x 4 columns, 128 bytes of
// each row, so a pass reads whole cache lines and its buffers stay in L2.
constexpr int kGroupsPerPass = 4;

// The lines of one step in and out: a group of rows (one bin more for the
// real split), or the column groups of one pass.
template <class S>
struct LineScratch {
  std::vector<S> in, out;
};

// Kept per thread between transforms, so a transform allocates nothing once
// its thread has seen an image of this size.
template <class S>
LineScratch<S>& threadScratch(int width, int height) {
  thread_local LineScratch<S> s;
  const size_t n = std::max(static_cast<size_t>(width) + 1, static_cast<size_t>(height) * kGroupsPerPass);
  if (s.in.size() < n) s.in.resize(n);
  if (s.out.size() < n) s.out.resize(n);
  return s;
}

// Images from this many samples up may share their passes among threads;
// below it waking helpers costs more than the transform.
constexpr size_t kParallelSamples = size_t(1) << 15;

// The most threads a transform of this size may use.
inline int mostThreadsFor(int width, int height) {
  return static_cast<size_t>(width) * static_cast<size_t>(height) >= kParallelSamples ? threadsForNewTeam() : 1;
}

constexpr size_t kPrefetchRows = 8;

inline bool samplesAreEqual(const kiss_fft_cpx* line, int n) {
  for (int k = 1; k < n; ++k)
    if (!(line[k].r == line[0].r && line[k].i == line[0].i)) return false;
  return true;
}

inline void gatherRows(const kiss_fft_cpx* const* rows, int k, LaneSample* out) { gatherLines4(rows, k, out); }
inline void gatherRow(const kiss_fft_cpx* const* rows, int k, LaneSample* out) { *out = gatherLines(rows, k); }
inline void scatterRows(const LaneSample* in, kiss_fft_cpx* const* rows, int k, int count) {
  scatterLines4(in, rows, k, count);
}

inline void storeRow(const LaneSample& v, kiss_fft_cpx* const* rows, int k, int count) {
  float r[kLanes], i[kLanes];
  v.r.store(r);
  v.i.store(i);
  for (int l = 0; l < count; ++l) rows[l][k] = kiss_fft_cpx{r[l], i[l]};
}

// Four adjacent columns of one row; lanes past `count` read zeros and are not written.
inline void loadColumns(const kiss_fft_cpx* row, int count, LaneSample* out) {
  if (count >= kLanes) {
    *out = loadAdjacent(row);
    return;
  }
  kiss_fft_cpx s[kLanes] = {};
  std::copy(row, row + count, s);
  *out = loadAdjacent(s);
}

inline void storeColumns(const LaneSample& v, kiss_fft_cpx* row, int count) {
  if (count >= kLanes) return storeAdjacent(v, row);
  kiss_fft_cpx s[kLanes];
  storeAdjacent(v, s);
  std::copy(s, s + count, row);
}

}  // namespace kvr::detail
