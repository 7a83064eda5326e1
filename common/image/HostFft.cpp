#include "HostFft.h"

#include "HostFftPasses.h"
#include "HostFftWide.h"
#include "KissLanes.h"
#include "common/core/ThreadChooser.h"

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

const KissLanePlan* linePlan(int n, bool inverse) { return sharedLinePlan<LaneSample>(n, inverse); }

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

using Scratch = LineScratch<LaneSample>;

using RowGroup = RowGroupOf<LaneSample>;

// The plain transform of a line, for columnPass.
auto transformOf(const KissLanePlan& plan) {
  return [&plan](const LaneSample* in, LaneSample* out) { plan.run(in, out); };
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

// Rows per chunk of the passes that visit whole rows.
constexpr int kRowsPerBlock = 16;

int rowBlocks(int rows) { return (rows + kRowsPerBlock - 1) / kRowsPerBlock; }

// Rows first .. last - 1 of block `block` of rows 0 .. rows - 1.
struct RowBlock {
  RowBlock(int block, int rows) : first(block * kRowsPerBlock), last(std::min(rows, first + kRowsPerBlock)) {}
  int first, last;
};

// Columns past width / 2 from their mirror images, X(u, v) = conj X(-u, -v);
// column 0 (and width / 2 of an even width) mirrors onto itself and gets the
// same symmetry in v, so the whole spectrum is exactly Hermitian, which the
// inverse tests for. Rows first .. last - 1; each row reads only samples that
// no row writes.
void fillHermitian(kiss_fft_cpx* out, int width, int height, RowBlock rows) {
  const int half = width / 2;
  const int selfMirrored = width % 2 == 0 ? 2 : 1;
  const int columns[2] = {0, half};
  for (int y = rows.first; y < rows.last; ++y) {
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

bool imaginaryPartsAreZero(const kiss_fft_cpx* samples, int width, RowBlock rows) {
  const size_t end = static_cast<size_t>(rows.last) * width;
  for (size_t i = static_cast<size_t>(rows.first) * width; i < end; ++i)
    if (samples[i].i != 0.0f) return false;  // a NaN counts as non-zero
  return true;
}

bool rowsAreHermitian(const kiss_fft_cpx* s, int width, int height, RowBlock rows) {
  for (int y = rows.first; y < rows.last; ++y) {
    const kiss_fft_cpx* row = s + static_cast<size_t>(y) * width;
    const kiss_fft_cpx* mirror = s + static_cast<size_t>((height - y) % height) * width;
    for (int x = 0; x < width; ++x) {
      const kiss_fft_cpx& m = mirror[(width - x) % width];
      if (!(row[x].r == m.r && row[x].i == -m.i)) return false;
    }
  }
  return true;
}

// Whether the samples are real, or a spectrum Hermitian: most complex data
// shows that it is not in the first row, which is looked at here, before any
// thread is woken; the other rows, in blocks, in the first phase of the
// transform, which clears `holds` as soon as a block fails.
class SymmetryScan {
public:
  template <class Test>
  SymmetryScan(int rows, Test firstRowHolds) : holds_(firstRowHolds()), blocks_(holds_ ? rowBlocks(rows) : 0) {}
  // The chunks of the scan phase; 0 when the first row already failed.
  int blocks() const { return blocks_; }
  template <class Test>
  void scan(Test blockHolds) {
    if (holds_.load(std::memory_order_relaxed) && !blockHolds()) holds_.store(false, std::memory_order_relaxed);
  }
  // After the scan phase.
  bool holds() const { return holds_.load(std::memory_order_relaxed); }
  // Whether it may hold: the phases that only then have work need chunks.
  bool possible() const { return blocks_ > 0; }

private:
  std::atomic<bool> holds_;
  int blocks_;
};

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
  threads_.run(detail::mostThreadsFor(width_, height_), [&](int threads) { runWith(in, out, threads); });
}

void HostFftPlan::runWith(const kiss_fft_cpx* in, kiss_fft_cpx* out, int threads) const {
  if (inverse_)
    inverse(in, out, threads);
  else
    forward(in, out, threads);
}

// Real input: the rows' spectra are Hermitian, so only columns 0 .. width / 2
// are transformed and the others filled in; even rows take KISS's real split.
// Four phases: the scan for real input, rows, columns, the Hermitian fill.
void HostFftPlan::forward(const kiss_fft_cpx* in, kiss_fft_cpx* out, int threads) const {
  using namespace detail;
  const FftLines& lines = *lines_;
  const int w = width_, h = height_;
  SymmetryScan real(h, [&] { return imaginaryPartsAreZero(in, w, RowBlock(0, 1)); });
  const auto columns = [&] { return real.holds() ? w / 2 + 1 : w; };
  const int chunks[4] = {real.blocks(), groupsOf<LaneSample>(h), columnPassCount<LaneSample>(w),
                         real.possible() ? rowBlocks(h) : 0};
  sharePhases(chunks, 4, threads, [&](int phase, int chunk) {
    if (phase == 0) return real.scan([&] { return imaginaryPartsAreZero(in, w, RowBlock(chunk, h)); });
    if (phase == 3) {
      if (real.holds()) fillHermitian(out, w, h, RowBlock(chunk, h));
      return;
    }
    Scratch& s = threadScratch<LaneSample>(w, h);
    if (phase == 2) {
      if (chunk < columnPassCount<LaneSample>(columns()))
        columnPass<LaneSample>(transformOf(*lines.column), out, out, w, h, columns(), chunk, s);
      return;
    }
    const RowGroup rows(in, out, w, h, chunk);
    if (real.holds() && lines.evenRows()) {
      realRowsForward(lines, rows, w, s);
    } else {
      complexRows(*lines.row, rows, w, s);
      rows.putAll(s.out.data(), w);
    }
  });
}

// An exactly Hermitian spectrum has a real image: only columns 0 .. width / 2
// are transformed, and the rows come back as real samples (imaginary parts 0).
// Columns go first so that the contiguous rows finish with the normalisation.
// Three phases: the scan for a Hermitian spectrum, columns, rows.
void HostFftPlan::inverse(const kiss_fft_cpx* in, kiss_fft_cpx* out, int threads) const {
  using namespace detail;
  const FftLines& lines = *lines_;
  const int w = width_, h = height_;
  const int scanned = h / 2 + 1;  // the rows up to the middle and their mirrors
  SymmetryScan real(scanned, [&] { return rowsAreHermitian(in, w, h, RowBlock(0, 1)); });
  const float f = fftNormalisation(w, h);
  const auto columns = [&] { return real.holds() ? w / 2 + 1 : w; };
  const int chunks[3] = {real.blocks(), columnPassCount<LaneSample>(w), groupsOf<LaneSample>(h)};
  sharePhases(chunks, 3, threads, [&](int phase, int chunk) {
    if (phase == 0) return real.scan([&] { return rowsAreHermitian(in, w, h, RowBlock(chunk, scanned)); });
    Scratch& s = threadScratch<LaneSample>(w, h);
    if (phase == 1) {
      if (chunk < columnPassCount<LaneSample>(columns()))
        columnPass<LaneSample>(transformOf(*lines.column), in, out, w, h, columns(), chunk, s);
      return;
    }
    const RowGroup rows(out, out, w, h, chunk);
    if (real.holds() && lines.evenRows()) {
      realRowsInverse(lines, rows, w, f, s);
      return;
    }
    if (real.holds())  // odd width: the rest of each row from its Hermitian half
      for (int l = 0; l < rows.count; ++l)
        for (int x = w / 2 + 1; x < w; ++x) rows.to[l][x] = conjugate(rows.to[l][w - x]);
    complexRows(*lines.row, rows, w, s);
    const Lanes divisor = Lanes::all(f), zero = Lanes::all(0.0f);
    for (int k = 0; k < w; ++k) {
      LaneSample& v = s.out[static_cast<size_t>(k)];
      v = {v.r / divisor, real.holds() ? zero : v.i / divisor};
    }
    rows.putAll(s.out.data(), w);
  });
}

namespace detail {

void filterSeparablyFourLanes(kiss_fft_cpx* samples, int width, int height, const kiss_fft_cpx* rowFactors,
                              const kiss_fft_cpx* columnFactors, bool intensity, int threads) {
  filterSeparablyWith<LaneSample>(samples, width, height, rowFactors, columnFactors, intensity, threads);
}

namespace {

// The thread counts of the separable filter, one chooser per image size.
ThreadChooser& filterThreads(int width, int height) {
  static std::mutex mutex;
  static std::map<std::pair<int, int>, std::unique_ptr<ThreadChooser>> choosers;
  const std::lock_guard<std::mutex> lock(mutex);
  auto& chooser = choosers[{width, height}];
  if (!chooser) chooser = std::make_unique<ThreadChooser>();
  return *chooser;
}

}  // namespace

}  // namespace detail

void filterSeparably(kiss_fft_cpx* samples, int width, int height, const kiss_fft_cpx* rowFactors,
                     const kiss_fft_cpx* columnFactors, FilteredSamples output) {
  const bool intensity = output == FilteredSamples::intensity;
  detail::filterThreads(width, height).run(detail::mostThreadsFor(width, height), [&](int threads) {
    if (detail::wideLanesAvailable())
      detail::filterSeparablyWide(samples, width, height, rowFactors, columnFactors, intensity, threads);
    else
      detail::filterSeparablyFourLanes(samples, width, height, rowFactors, columnFactors, intensity, threads);
  });
}

}  // namespace kvr
