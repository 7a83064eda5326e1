#include "HostFft.h"

#include "Errors.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <tuple>
#include <vector>

namespace kvr {

namespace detail {

namespace {

struct KissFree {
  void operator()(void* p) const { std::free(p); }  // a KISS configuration is one block from malloc
};

// One KISS configuration per length and direction for the whole process. An
// out-of-place kiss_fft only reads its configuration, so threads share it.
kiss_fft_cfg linePlan(int n, bool inverse) {
  static std::mutex mutex;
  static std::map<std::pair<int, bool>, std::unique_ptr<kiss_fft_state, KissFree>> plans;
  const std::lock_guard<std::mutex> lock(mutex);
  auto& plan = plans[{n, inverse}];
  if (!plan) {
    plan.reset(kiss_fft_alloc(n, inverse ? 1 : 0, nullptr, nullptr));
    if (!plan)
      KVR_THROW(std::runtime_error, "kvr::Image::Image: KISS FFT configuration could not be allocated for " +
                                        std::to_string(n) + " samples");
  }
  return plan.get();
}

}  // namespace

struct FftLines {
  FftLines(int width, int height, bool inverse)
      : row(linePlan(width, inverse)), column(linePlan(height, inverse)) {
    if (width % 2 != 0) return;  // the real split needs an even length
    const int half = width / 2;
    halfRow = linePlan(half, inverse);
    // The twiddles of KISS's real-to-complex split (kiss_fftr), computed the way
    // kiss_fftr_alloc does, so that a row matches kiss_fftr.
    for (int i = 0; i < half / 2; ++i) {
      double phase = -3.14159265358979323846264338327 * (static_cast<double>(i + 1) / half + .5);
      if (inverse) phase *= -1;
      splitTwiddles.push_back(kiss_fft_cpx{static_cast<float>(std::cos(phase)), static_cast<float>(std::sin(phase))});
    }
  }
  bool evenRows() const { return halfRow != nullptr; }

  kiss_fft_cfg row;
  kiss_fft_cfg column;
  kiss_fft_cfg halfRow = nullptr;  // width / 2, even widths only
  std::vector<kiss_fft_cpx> splitTwiddles;
};

namespace {

// Columns gathered per step: 128 bytes of each row, so a gather reads whole
// cache lines and the block of a 2048-row image stays in the L2 cache.
constexpr int kColumnBlock = 16;

struct Scratch {
  std::vector<kiss_fft_cpx> block;  // kColumnBlock gathered columns, then their transforms
  std::vector<kiss_fft_cpx> line;   // one row: the real split's packed samples and work
};

// Kept per thread between transforms, so a transform allocates nothing once
// its thread has seen an image of this size.
Scratch& threadScratch(int width, int height) {
  thread_local Scratch s;
  const size_t block = 2 * static_cast<size_t>(kColumnBlock) * static_cast<size_t>(height);
  if (s.block.size() < block) s.block.resize(block);
  if (s.line.size() < static_cast<size_t>(width)) s.line.resize(static_cast<size_t>(width));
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

inline kiss_fft_cpx conjugate(const kiss_fft_cpx& a) { return kiss_fft_cpx{a.r, -a.i}; }

// Columns [x0, x0 + count) of src into the same columns of dst (may be src).
void transformColumns(kiss_fft_cfg plan, const kiss_fft_cpx* src, kiss_fft_cpx* dst, int width, int height, int x0,
                      int count, kiss_fft_cpx* gathered) {
  const size_t h = static_cast<size_t>(height);
  kiss_fft_cpx* transformed = gathered + static_cast<size_t>(kColumnBlock) * h;
  for (size_t y = 0; y < h; ++y) {
    const kiss_fft_cpx* row = src + y * static_cast<size_t>(width) + x0;
    for (int c = 0; c < count; ++c) gathered[c * h + y] = row[c];
  }
  for (int c = 0; c < count; ++c) kiss_fft(plan, gathered + c * h, transformed + c * h);
  for (size_t y = 0; y < h; ++y) {
    kiss_fft_cpx* row = dst + y * static_cast<size_t>(width) + x0;
    for (int c = 0; c < count; ++c) row[c] = transformed[c * h + y];
  }
}

// The first `columns` columns, shared among the threads of the region.
void columnPass(kiss_fft_cfg plan, const kiss_fft_cpx* src, kiss_fft_cpx* dst, int width, int height, int columns,
                Scratch& s) {
  const int blocks = (columns + kColumnBlock - 1) / kColumnBlock;
#pragma omp for schedule(static)
  for (int b = 0; b < blocks; ++b) {
    const int x0 = b * kColumnBlock;
    transformColumns(plan, src, dst, width, height, x0, std::min(kColumnBlock, columns - x0), s.block.data());
  }
}

// kiss_fftr on a row held as complex samples with zero imaginary parts: bins
// 0 .. width / 2 of its spectrum into out. work holds width samples.
void realRowForward(const FftLines& lines, const kiss_fft_cpx* row, kiss_fft_cpx* out, int width,
                    kiss_fft_cpx* work) {
  const int n = width / 2;
  kiss_fft_cpx* packed = work;  // even samples as real parts, odd ones as imaginary parts
  kiss_fft_cpx* spectrum = work + n;
  for (int k = 0; k < n; ++k) packed[k] = kiss_fft_cpx{row[2 * k].r, row[2 * k + 1].r};
  kiss_fft(lines.halfRow, packed, spectrum);
  const kiss_fft_cpx dc = spectrum[0];
  out[0] = kiss_fft_cpx{dc.r + dc.i, 0.0f};
  out[n] = kiss_fft_cpx{dc.r - dc.i, 0.0f};
  for (int k = 1; k <= n / 2; ++k) {
    const kiss_fft_cpx fpk = spectrum[k];
    const kiss_fft_cpx fpnk = conjugate(spectrum[n - k]);
    const kiss_fft_cpx f1k = fpk + fpnk;
    const kiss_fft_cpx tw = (fpk - fpnk) * lines.splitTwiddles[static_cast<size_t>(k - 1)];
    out[k] = kiss_fft_cpx{(f1k.r + tw.r) * 0.5f, (f1k.i + tw.i) * 0.5f};
    out[n - k] = kiss_fft_cpx{(f1k.r - tw.r) * 0.5f, (tw.i - f1k.i) * 0.5f};
  }
}

// kiss_fftri: bins 0 .. width / 2 of a Hermitian row spectrum into its width
// real samples (unnormalised), returned in work + width / 2 as packed floats.
const float* realRowInverse(const FftLines& lines, const kiss_fft_cpx* half, int width, kiss_fft_cpx* work) {
  const int n = width / 2;
  kiss_fft_cpx* packed = work;
  kiss_fft_cpx* samples = work + n;
  packed[0] = kiss_fft_cpx{half[0].r + half[n].r, half[0].r - half[n].r};
  for (int k = 1; k <= n / 2; ++k) {
    const kiss_fft_cpx fk = half[k];
    const kiss_fft_cpx fnkc = conjugate(half[n - k]);
    const kiss_fft_cpx fek = fk + fnkc;
    const kiss_fft_cpx fok = (fk - fnkc) * lines.splitTwiddles[static_cast<size_t>(k - 1)];
    packed[k] = fek + fok;
    packed[n - k] = conjugate(fek - fok);
  }
  kiss_fft(lines.halfRow, packed, samples);
  return reinterpret_cast<const float*>(samples);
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
// are transformed and the others filled in; an even row takes KISS's split.
void HostFftPlan::forward(const kiss_fft_cpx* in, kiss_fft_cpx* out) const {
  const detail::FftLines& lines = *lines_;
  const int w = width_, h = height_;
  const bool real = detail::imaginaryPartsAreZero(in, static_cast<size_t>(w) * h);
  detail::inParallel(w, h, [&](detail::Scratch& s) {
#pragma omp for schedule(static)
    for (int y = 0; y < h; ++y) {
      const size_t offset = static_cast<size_t>(y) * w;
      if (real && lines.evenRows())
        detail::realRowForward(lines, in + offset, out + offset, w, s.line.data());
      else
        kiss_fft(lines.row, in + offset, out + offset);
    }
    detail::columnPass(lines.column, out, out, w, h, real ? w / 2 + 1 : w, s);
    if (real) detail::fillHermitian(out, w, h);
  });
}

// An exactly Hermitian spectrum has a real image: only columns 0 .. width / 2
// are transformed, and each row rebuilt as real samples (imaginary parts 0).
void HostFftPlan::inverse(const kiss_fft_cpx* in, kiss_fft_cpx* out) const {
  const detail::FftLines& lines = *lines_;
  const int w = width_, h = height_;
  const bool real = detail::isHermitian(in, w, h);
  const float f = fftNormalisation(w, h);
  detail::inParallel(w, h, [&](detail::Scratch& s) {
    // Columns first, so the rows (contiguous) finish with the normalisation.
    detail::columnPass(lines.column, in, out, w, h, real ? w / 2 + 1 : w, s);
#pragma omp for schedule(static)
    for (int y = 0; y < h; ++y) {
      kiss_fft_cpx* row = out + static_cast<size_t>(y) * w;
      if (real && lines.evenRows()) {
        const float* samples = detail::realRowInverse(lines, row, w, s.line.data());
        for (int x = 0; x < w; ++x) row[x] = complexOverReal(kiss_fft_cpx{samples[x], 0.0f}, f);
      } else if (real) {
        for (int x = w / 2 + 1; x < w; ++x) row[x] = detail::conjugate(row[w - x]);
        kiss_fft(lines.row, row, s.line.data());
        for (int x = 0; x < w; ++x) row[x] = complexOverReal(kiss_fft_cpx{s.line[static_cast<size_t>(x)].r, 0.0f}, f);
      } else {
        kiss_fft(lines.row, row, s.line.data());
        for (int x = 0; x < w; ++x) row[x] = complexOverReal(s.line[static_cast<size_t>(x)], f);
      }
    }
  });
}

}  // namespace kvr
