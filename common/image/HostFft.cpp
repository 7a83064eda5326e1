#include "HostFft.h"

#include "KissLanes.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <tuple>
#include <vector>

namespace kvr {

namespace detail {

namespace {

// One plan per length and direction for the whole process; run() only reads
// its plan, so threads share it.
const KissLanePlan* linePlan(int n, bool inverse) {
  static std::mutex mutex;
  static std::map<std::pair<int, bool>, std::unique_ptr<KissLanePlan>> plans;
  const std::lock_guard<std::mutex> lock(mutex);
  auto& plan = plans[{n, inverse}];
  if (!plan) plan = std::make_unique<KissLanePlan>(n, inverse);
  return plan.get();
}

}  // namespace

struct FftLines {
  FftLines(int width, int height, bool inverse)
      : row(linePlan(width, inverse)), column(linePlan(height, inverse)) {
    if (width % 2 != 0) return;  // the real split needs an even length
    const int half = width / 2;
    halfRow = linePlan(half, inverse);
    // The twiddles of KISS's real-to-complex split, as kiss_fftr_alloc makes them.
    for (int i = 0; i < half / 2; ++i) {
      double phase = -3.14159265358979323846264338327 * (static_cast<double>(i + 1) / half + .5);
      if (inverse) phase *= -1;
      splitTwiddles.push_back(broadcast(kiss_fft_cpx{static_cast<float>(std::cos(phase)), static_cast<float>(std::sin(phase))}));
    }
  }
  bool evenRows() const { return halfRow != nullptr; }

  const KissLanePlan* row;
  const KissLanePlan* column;
  const KissLanePlan* halfRow = nullptr;  // width / 2, even widths only
  std::vector<LaneSample> splitTwiddles;
};

namespace {

// Column groups gathered per pass over the rows: 4 x 4 columns, 128 bytes of
// each row, so a pass reads whole cache lines and its buffers stay in L2.
constexpr int kGroupsPerPass = 4;

// The lines of one step in and out: four rows (one bin more for the real
// split), or the column groups of one pass.
struct Scratch {
  std::vector<LaneSample> in, out;
};

// Kept per thread between transforms, so a transform allocates nothing once
// its thread has seen an image of this size.
Scratch& threadScratch(int width, int height) {
  thread_local Scratch s;
  const size_t n = std::max(static_cast<size_t>(width) + 1, static_cast<size_t>(height) * kGroupsPerPass);
  if (s.in.size() < n) s.in.resize(n);
  if (s.out.size() < n) s.out.resize(n);
  return s;
}

// Runs body(scratch) on every thread of one parallel region with the caller's
// thread count (small images stay on the calling thread). body holds the
// worksharing loops. A failed scratch allocation stops every thread before any
// work and is rethrown here, outside the region.
template <class Body>
void inParallel(int width, int height, Body body) {
  const bool parallel = static_cast<size_t>(width) * static_cast<size_t>(height) >= (1u << 15);
  std::atomic<bool> failed{false};
#pragma omp parallel if (parallel)
  {
    Scratch* s = nullptr;
    try {
      s = &threadScratch(width, height);
    } catch (...) {
      failed = true;
    }
#pragma omp barrier
    if (!failed) body(*s);
  }
  if (failed) throw std::bad_alloc();
}

// Four rows of an image as the lanes: rows past the last repeat it, so every
// lane holds finite samples; only the first `count` are written back.
struct RowGroup {
  RowGroup(const kiss_fft_cpx* image, kiss_fft_cpx* target, int width, int height, int group) {
    const int first = group * kLanes;
    count = std::min(kLanes, height - first);
    for (int l = 0; l < kLanes; ++l) {
      const size_t y = static_cast<size_t>(first + std::min(l, count - 1));
      from[l] = image + y * static_cast<size_t>(width);
      to[l] = target + y * static_cast<size_t>(width);
    }
  }
  // Samples 0 .. n - 1 of the four rows into v.
  void getAll(LaneSample* v, int n) const {
    int k = 0;
    for (; k + kLanes <= n; k += kLanes) gatherLines4(from, k, v + k);
    for (; k < n; ++k) v[k] = gatherLines(from, k);
  }
  // Samples 0 .. n - 1 of every row from v.
  void putAll(const LaneSample* v, int n) const {
    int k = 0;
    for (; k + kLanes <= n; k += kLanes) scatterLines4(v + k, to, k, count);
    for (; k < n; ++k) put(v[k], k);
  }
  // Sample k of every row.
  void put(const LaneSample& v, int k) const {
    float r[kLanes], i[kLanes];
    v.r.store(r);
    v.i.store(i);
    for (int l = 0; l < count; ++l) to[l][k] = kiss_fft_cpx{r[l], i[l]};
  }
  const kiss_fft_cpx* from[kLanes];
  kiss_fft_cpx* to[kLanes];
  int count;
};

int groupsOf(int lines) { return (lines + kLanes - 1) / kLanes; }

// Four adjacent columns of one row; lanes past `count` read zeros and are not written.
LaneSample loadColumns(const kiss_fft_cpx* row, int count) {
  if (count >= kLanes) return loadAdjacent(row);
  kiss_fft_cpx s[kLanes] = {};
  std::copy(row, row + count, s);
  return loadAdjacent(s);
}

void storeColumns(const LaneSample& v, kiss_fft_cpx* row, int count) {
  if (count >= kLanes) return storeAdjacent(v, row);
  kiss_fft_cpx s[kLanes];
  storeAdjacent(v, s);
  std::copy(s, s + count, row);
}

constexpr size_t kPrefetchRows = 8;

// Asks for the cache lines of `groups` column groups (32 bytes each) from p.
inline void prefetchLines(const kiss_fft_cpx* p, int groups) {
  for (int g = 0; g < groups; g += 2) prefetchForRead(p + g * kLanes);
}

// Columns 0 .. columns - 1 of src through line(in, out), which leaves the
// column's result in out, into the same columns of dst (may be src), four at a
// time, shared among the threads of the region.
template <class Line>
void columnPass(Line line, const kiss_fft_cpx* src, kiss_fft_cpx* dst, int width, int height, int columns,
                Scratch& s) {
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  const int span = kLanes * kGroupsPerPass;
#pragma omp for schedule(static)
  for (int pass = 0; pass < (columns + span - 1) / span; ++pass) {
    const int x0 = pass * span;
    const int groups = std::min(kGroupsPerPass, groupsOf(columns - x0));
    int count[kGroupsPerPass];
    for (int g = 0; g < groups; ++g) count[g] = std::min(kLanes, columns - x0 - g * kLanes);
    for (size_t y = 0; y < h; ++y) {
      // Rows lie a whole image width apart, too far for the hardware to guess.
      if (y + kPrefetchRows < h) prefetchLines(src + (y + kPrefetchRows) * w + x0, groups);
      for (int g = 0; g < groups; ++g) s.in[g * h + y] = loadColumns(src + y * w + x0 + g * kLanes, count[g]);
    }
    for (int g = 0; g < groups; ++g) line(s.in.data() + g * h, s.out.data() + g * h);
    for (size_t y = 0; y < h; ++y)
      for (int g = 0; g < groups; ++g) storeColumns(s.out[g * h + y], dst + y * w + x0 + g * kLanes, count[g]);
  }
}

// The plain transform of a line, for columnPass.
auto transformOf(const KissLanePlan& plan) {
  return [&plan](const LaneSample* in, LaneSample* out) { plan.run(in, out); };
}

// One line of filterSeparably: forward, times the factors, inverse over n,
// optionally the intensity; in is overwritten, the result left in out.
struct LineFilter {
  const KissLanePlan& forward;
  const KissLanePlan& inverse;
  const kiss_fft_cpx* factors;
  bool intensity;

  void operator()(LaneSample* in, LaneSample* out) const {
    const int n = forward.size();
    forward.run(in, out);
    for (int k = 0; k < n; ++k) out[k] = out[k] * broadcast(factors[k]);
    inverse.run(out, in);
    const Lanes divisor = Lanes::all(static_cast<float>(n)), zero = Lanes::all(0.0f);
    for (int k = 0; k < n; ++k) {
      const LaneSample v = {in[k].r / divisor, in[k].i / divisor};
      out[k] = intensity ? LaneSample{v.r * v.r + v.i * v.i, zero} : v;
    }
  }
};

bool samplesAreEqual(const kiss_fft_cpx* line, int n) {
  for (int k = 1; k < n; ++k)
    if (!(line[k].r == line[0].r && line[k].i == line[0].i)) return false;
  return true;
}

// kiss_fftr on four real rows (imaginary parts zero): even samples as real
// parts, odd ones as imaginary parts through the half-length transform, then
// the split into bins 0 .. width / 2.
void realRowsForward(const FftLines& lines, const RowGroup& rows, int width, Scratch& s) {
  const int n = width / 2;
  rows.getAll(s.out.data(), width);
  for (int k = 0; k < n; ++k) s.in[static_cast<size_t>(k)] = {s.out[2 * k].r, s.out[2 * k + 1].r};
  lines.halfRow->run(s.in.data(), s.out.data());
  const LaneSample* spectrum = s.out.data();
  LaneSample* half = s.in.data();
  const Lanes zero = Lanes::all(0.0f), oneHalf = Lanes::all(0.5f);
  half[0] = {spectrum[0].r + spectrum[0].i, zero};
  half[n] = {spectrum[0].r - spectrum[0].i, zero};
  for (int k = 1; k <= n / 2; ++k) {
    const LaneSample fpk = spectrum[k];
    const LaneSample fpnk = conjugate(spectrum[n - k]);
    const LaneSample f1k = fpk + fpnk;
    const LaneSample tw = (fpk - fpnk) * lines.splitTwiddles[static_cast<size_t>(k - 1)];
    half[k] = {(f1k.r + tw.r) * oneHalf, (f1k.i + tw.i) * oneHalf};
    half[n - k] = {(f1k.r - tw.r) * oneHalf, (tw.i - f1k.i) * oneHalf};
  }
  rows.putAll(half, n + 1);
}

// kiss_fftri on four Hermitian rows (bins 0 .. width / 2 read): their real
// samples, divided by f, with imaginary parts 0.
void realRowsInverse(const FftLines& lines, const RowGroup& rows, int width, float f, Scratch& s) {
  const int n = width / 2;
  const LaneSample* bins = s.out.data();
  rows.getAll(s.out.data(), n + 1);
  s.in[0] = {bins[0].r + bins[n].r, bins[0].r - bins[n].r};
  for (int k = 1; k <= n / 2; ++k) {
    const LaneSample fk = bins[k];
    const LaneSample fnkc = conjugate(bins[n - k]);
    const LaneSample fek = fk + fnkc;
    const LaneSample fok = (fk - fnkc) * lines.splitTwiddles[static_cast<size_t>(k - 1)];
    s.in[static_cast<size_t>(k)] = fek + fok;
    s.in[static_cast<size_t>(n - k)] = conjugate(fek - fok);
  }
  lines.halfRow->run(s.in.data(), s.out.data());
  const Lanes zero = Lanes::all(0.0f), divisor = Lanes::all(f);
  for (int k = 0; k < n; ++k) {  // even samples in the real parts, odd ones in the imaginary parts
    s.in[2 * static_cast<size_t>(k)] = {s.out[static_cast<size_t>(k)].r / divisor, zero};
    s.in[2 * static_cast<size_t>(k) + 1] = {s.out[static_cast<size_t>(k)].i / divisor, zero};
  }
  rows.putAll(s.in.data(), width);
}

// Four rows through the complex transform, into s.out.
void complexRows(const KissLanePlan& plan, const RowGroup& rows, int width, Scratch& s) {
  rows.getAll(s.in.data(), width);
  plan.run(s.in.data(), s.out.data());
}

// Columns past width / 2 from their mirror images, X(u, v) = conj X(-u, -v);
// column 0 (and width / 2 of an even width) mirrors onto itself and gets the
// same symmetry in v, so the whole spectrum is exactly Hermitian, which the
// inverse tests for.
void fillHermitian(kiss_fft_cpx* out, int width, int height) {
  const int half = width / 2;
  const int selfMirrored = width % 2 == 0 ? 2 : 1;
  const int columns[2] = {0, half};
#pragma omp for schedule(static)
  for (int y = 0; y < height; ++y) {
    const int my = (height - y) % height;
    kiss_fft_cpx* row = out + static_cast<size_t>(y) * width;
    const kiss_fft_cpx* mirror = out + static_cast<size_t>(my) * width;
    for (int x = half + 1; x < width; ++x) row[x] = conjugate(mirror[width - x]);
    for (int c = 0; c < selfMirrored; ++c) {
      const int x = columns[c];
      if (y > my)
        row[x] = conjugate(mirror[x]);
      else if (y == my)
        row[x].i = 0.0f;
    }
  }
}

bool imaginaryPartsAreZero(const kiss_fft_cpx* samples, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (samples[i].i != 0.0f) return false;  // a NaN counts as non-zero
  return true;
}

bool isHermitian(const kiss_fft_cpx* s, int width, int height) {
  for (int y = 0; y <= height / 2; ++y) {
    const kiss_fft_cpx* row = s + static_cast<size_t>(y) * width;
    const kiss_fft_cpx* mirror = s + static_cast<size_t>((height - y) % height) * width;
    for (int x = 0; x < width; ++x) {
      const kiss_fft_cpx& m = mirror[(width - x) % width];
      if (!(row[x].r == m.r && row[x].i == -m.i)) return false;
    }
  }
  return true;
}

using PlanKey = std::tuple<int, int, bool>;

}  // namespace

}  // namespace detail

const HostFftPlan* HostFftPlan::get(int width, int height, bool inverse) {
  static std::mutex mutex;
  static std::map<detail::PlanKey, std::unique_ptr<HostFftPlan>> plans;
  const std::lock_guard<std::mutex> lock(mutex);
  auto& plan = plans[detail::PlanKey{width, height, inverse}];
  if (!plan) plan.reset(new HostFftPlan(width, height, inverse));
  return plan.get();
}

HostFftPlan::HostFftPlan(int width, int height, bool inverse)
    : width_(width), height_(height), inverse_(inverse), lines_(new detail::FftLines(width, height, inverse)) {}

HostFftPlan::~HostFftPlan() { delete lines_; }

void HostFftPlan::run(const kiss_fft_cpx* in, kiss_fft_cpx* out) const {
  if (inverse_)
    inverse(in, out);
  else
    forward(in, out);
}

// Real input: the rows' spectra are Hermitian, so only columns 0 .. width / 2
// are transformed and the others filled in; even rows take KISS's real split.
void HostFftPlan::forward(const kiss_fft_cpx* in, kiss_fft_cpx* out) const {
  const detail::FftLines& lines = *lines_;
  const int w = width_, h = height_;
  const bool real = detail::imaginaryPartsAreZero(in, static_cast<size_t>(w) * h);
  detail::inParallel(w, h, [&](detail::Scratch& s) {
#pragma omp for schedule(static)
    for (int g = 0; g < detail::groupsOf(h); ++g) {
      const detail::RowGroup rows(in, out, w, h, g);
      if (real && lines.evenRows()) {
        detail::realRowsForward(lines, rows, w, s);
      } else {
        detail::complexRows(*lines.row, rows, w, s);
        rows.putAll(s.out.data(), w);
      }
    }
    detail::columnPass(detail::transformOf(*lines.column), out, out, w, h, real ? w / 2 + 1 : w, s);
    if (real) detail::fillHermitian(out, w, h);
  });
}

// An exactly Hermitian spectrum has a real image: only columns 0 .. width / 2
// are transformed, and the rows come back as real samples (imaginary parts 0).
// Columns go first so that the contiguous rows finish with the normalisation.
void HostFftPlan::inverse(const kiss_fft_cpx* in, kiss_fft_cpx* out) const {
  const detail::FftLines& lines = *lines_;
  const int w = width_, h = height_;
  const bool real = detail::isHermitian(in, w, h);
  const float f = fftNormalisation(w, h);
  detail::inParallel(w, h, [&](detail::Scratch& s) {
    detail::columnPass(detail::transformOf(*lines.column), in, out, w, h, real ? w / 2 + 1 : w, s);
#pragma omp for schedule(static)
    for (int g = 0; g < detail::groupsOf(h); ++g) {
      const detail::RowGroup rows(out, out, w, h, g);
      if (real && lines.evenRows()) {
        detail::realRowsInverse(lines, rows, w, f, s);
        continue;
      }
      if (real)  // odd width: the rest of each row from its Hermitian half
        for (int l = 0; l < rows.count; ++l)
          for (int x = w / 2 + 1; x < w; ++x) rows.to[l][x] = detail::conjugate(rows.to[l][w - x]);
      detail::complexRows(*lines.row, rows, w, s);
      const detail::Lanes divisor = detail::Lanes::all(f), zero = detail::Lanes::all(0.0f);
      for (int k = 0; k < w; ++k) {
        detail::LaneSample& v = s.out[static_cast<size_t>(k)];
        v = {v.r / divisor, real ? zero : v.i / divisor};
      }
      rows.putAll(s.out.data(), w);
    }
  });
}

void filterSeparably(kiss_fft_cpx* samples, int width, int height, const kiss_fft_cpx* rowFactors,
                     const kiss_fft_cpx* columnFactors, FilteredSamples output) {
  const int w = width, h = height;
  const detail::LineFilter rowFilter{*detail::linePlan(w, false), *detail::linePlan(w, true), rowFactors, false};
  const detail::LineFilter columnFilter{*detail::linePlan(h, false), *detail::linePlan(h, true), columnFactors,
                                        output == FilteredSamples::intensity};
  // A row of equal samples has only the zero frequency, which a factor of 1 keeps.
  const bool keepFlatRows = rowFactors[0].r == 1.0f && rowFactors[0].i == 0.0f;
  detail::inParallel(w, h, [&](detail::Scratch& s) {
#pragma omp for schedule(static)
    for (int g = 0; g < detail::groupsOf(h); ++g) {
      const detail::RowGroup rows(samples, samples, w, h, g);
      bool flat = keepFlatRows;
      for (int l = 0; flat && l < rows.count; ++l) flat = detail::samplesAreEqual(rows.from[l], w);
      if (flat) continue;
      rows.getAll(s.in.data(), w);
      rowFilter(s.in.data(), s.out.data());
      rows.putAll(s.out.data(), w);
    }
    detail::columnPass(columnFilter, samples, samples, w, h, w, s);
  });
}

}  // namespace kvr
