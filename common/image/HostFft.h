#pragma once
// The host 2-D transform of kvr::Image: rows, then columns, over KISS FFT 1-D
// plans that are made once per length and shared by every image of the
// process, each run on four lines at once (KissLanes.h). Four rows, or four
// adjacent columns read as one 32-byte piece of each row, go through a plan
// together, so both passes stream through memory instead of striding across
// it the way an N-dimensional plan does.
//
// Real input (every imaginary part zero, even width) goes through KISS's
// real-to-complex split on each row, transforms only the width / 2 + 1
// non-redundant columns and fills the rest by Hermitian symmetry; an exactly
// Hermitian spectrum comes back through the complex-to-real split, whose
// output is real by construction. The intensity images that the renderer
// blurs and filters take these paths.
//
// The passes are the phases of one job shared in chunks among up to the
// caller's OpenMP thread count (common/core/ChunkCrew.h): the thread that ends
// a pass starts the next. Inside a parallel region whose nesting is off they
// run on the calling thread alone. How many of those threads a size
// uses follows the times of its earlier transforms (common/core/ThreadChooser.h):
// on a busy machine fewer threads may be faster. The results do not depend on
// the count: each row and each column is transformed alike on any thread.

#include "ComplexOps.h"
#include "common/core/ThreadChooser.h"

namespace kvr {

// What filterSeparably leaves in each sample.
enum class FilteredSamples { complex, intensity };

// Multiplies the 2-D spectrum of width x height host samples (row-major, in
// place) by rowFactors[x] * columnFactors[y], factors in FFT bin order, and
// brings it back, normalised as the inverse transform is: the convolution with
// a separable kernel. The 2-D transform factors into rows and columns, so each
// row goes forward, through its factors and back while it is in cache, then
// each column likewise: two passes over memory where spectrum, product and
// inverse take six. Rows of equal samples are left as they are when
// rowFactors[0] is exactly 1 (their spectrum is the zero frequency alone).
// `intensity` replaces each result by (|s|^2, 0). Threads as HostFftPlan::run;
// the result does not depend on their number.
void filterSeparably(kiss_fft_cpx* samples, int width, int height, const kiss_fft_cpx* rowFactors,
                     const kiss_fft_cpx* columnFactors, FilteredSamples output);

namespace detail {
struct FftLines;  // the KISS plans of the rows and columns of one size
}  // namespace detail

class HostFftPlan {
public:
  // The shared plan of one image size and direction, made on first use. Safe
  // to call from several threads; the plan lives until the process ends.
  static const HostFftPlan* get(int width, int height, bool inverse);

  // Forward: unnormalised. Inverse: divided by width * height (each part by
  // fftNormalisation, as the GPU kernel does). `in` is only read; `out` holds
  // width * height samples and must not overlap it. Safe for concurrent calls.
  void run(const kiss_fft_cpx* in, kiss_fft_cpx* out) const;
  // run() on exactly `threads` threads (tests compare the counts).
  void runWith(const kiss_fft_cpx* in, kiss_fft_cpx* out, int threads) const;

  ~HostFftPlan();
  HostFftPlan(const HostFftPlan&) = delete;
  HostFftPlan& operator=(const HostFftPlan&) = delete;

private:
  HostFftPlan(int width, int height, bool inverse);
  void forward(const kiss_fft_cpx* in, kiss_fft_cpx* out, int threads) const;
  void inverse(const kiss_fft_cpx* in, kiss_fft_cpx* out, int threads) const;

  int width_;
  int height_;
  bool inverse_;
  const detail::FftLines* lines_;
  mutable ThreadChooser threads_;
};

}  // namespace kvr
