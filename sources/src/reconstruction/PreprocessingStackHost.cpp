/*
 * Preprocesses a batch of radiographs on the CPU, in place on a stack of padded frames. `process`
 * copies the raw images inside the margins, runs the correction, padding, filter and logarithm
 * steps in a fixed order, and copies the image columns back. The steps share one layout rule: up
 * to the removal of the top and bottom margins a frame takes paddedHeight rows, afterwards only
 * `height`, so steps cannot be moved across that point. The loops here only visit samples; the
 * arithmetic sits in the per-sample functions they call.
 */
#include "PreprocessingStackHost.h"

#include "common/core/Errors.h"
#include "KissFftConfig.h"
#include "RampFilter.h"

#include <algorithm>
#include <string>

namespace recon::host {

namespace {

const char* const kOperation = "recon::host::BatchProcessor";

}  // namespace

void flatDarkCorrection(float* stack, const PaddedFrame& f, int nImages, const float* flat, const float* dark) {
  // Points at the first image sample inside the margins, so x and y count image pixels, as they do
  // in `flat` and `dark`.
  float* first = stack + f.top * f.pitch + f.left;
  for (int z = 0; z < nImages; ++z)
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) flatDarkSample(first, flat, dark, x, y, z, f.width, f.pitch, f.imageStride());
}

void horizontalPaddingHoldValue(float* stack, const PaddedFrame& f, int rows) {
  for (int row = 0; row < rows; ++row)
    for (int x = 0; x < f.paddedWidth(); ++x) holdPadRowSample(stack, f.pitch, row, x, f.width, f.left);
}

void paddingHoldValue(float* stack, const PaddedFrame& f, int nImages) {
  for (int z = 0; z < nImages; ++z)
    for (int y = 0; y < f.paddedHeight(); ++y)
      for (int x = 0; x < f.paddedWidth(); ++x) holdPadSample2D(stack, f, x, y, z);
}

// Closes the gaps between images, column by column. With 1 top, 2 image and 2 bottom rows, the
// second image moves from rows 6 and 7 to rows 2 and 3.
void removeTopBottomMargins(float* stack, const PaddedFrame& f, int nImages) {
  for (int x = 0; x < f.paddedWidth(); ++x) removeMarginsColumn(stack, f, nImages, x);
}

// Rows are counted by `height` alone, so the vertical margins must be gone by now; side margins
// are converted too.
void minusLog(float* stack, const PaddedFrame& f, int nImages, float minTransmission) {
  for (int z = 0; z < nImages; ++z)
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.paddedWidth(); ++x) minusLogSample(stack, x, y, z, f.height, f.pitch, minTransmission);
}

void paganinFilter(float* stack, const PaddedFrame& f, int nImages, const BatchFilterSettings& s) {
  const int rows = f.paddedHeight(), cols = f.paddedWidth();
  const auto forward = kiss::allocate2D(kOperation, rows, cols, false);
  const auto inverse = kiss::allocate2D(kOperation, rows, cols, true);
  std::vector<kiss_fft_cpx> image(size_t(rows) * cols), spectrum(image.size());
  // KISS FFT does not normalise, so forward then inverse multiplies by rows * cols. The gain takes
  // that out: a 128 x 256 frame uses 1 / 32768.
  const float scale = 1.0f / (float(cols) * float(rows));
  for (int z = 0; z < nImages; ++z) {
    float* frame = stack + size_t(z) * f.imageStride();
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < cols; ++x) image[size_t(y) * cols + x] = {frame[y * f.pitch + x], 0.0f};
    kiss_fftnd(forward.get(), image.data(), spectrum.data());
    // The complex transform yields all `cols` bins of a row, not the cols / 2 + 1 of a real one,
    // so the whole spectrum is scaled.
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < cols; ++x)
        scaleBin(&spectrum[size_t(y) * cols + x].r,
                 paganinBinGain(x, y, rows, cols, s.paganinCoef, s.pixelSizeX, s.pixelSizeY, scale));
    kiss_fftnd(inverse.get(), spectrum.data(), image.data());
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < cols; ++x) frame[y * f.pitch + x] = image[size_t(y) * cols + x].r;
  }
}

void horizontalPaddingZero(float* stack, const PaddedFrame& f, int rows) {
  for (int row = 0; row < rows; ++row)
    for (int x = 0; x < f.paddedWidth(); ++x) zeroPadRowSample(stack, f.pitch, row, x, f.width, f.left);
}

void rampFilter(float* stack, const PaddedFrame& f, int rows, float apodizationStart) {
  const RowRampFilter filter(f.width, apodizationStart);
  // The filter derives its padded length from the width by itself. A frame padded to another
  // length would put its rows out of step with the transform, so it is refused before any sample
  // changes.
  if (filter.paddedWidth() != f.paddedWidth()) {
    KVR_THROW(std::invalid_argument, std::string(kOperation) + ": rows of " + std::to_string(f.width) +
                                         " samples are ramp-filtered over " + std::to_string(filter.paddedWidth()) +
                                         ", not " + std::to_string(f.paddedWidth()));
  }
  // The margins may still hold repeated edge values, which the filter would spread into the image.
  horizontalPaddingZero(stack, f, rows);
  filter.filter(stack, rows, size_t(f.pitch), f.paddedWidth());
}

BatchProcessor::BatchProcessor(const GpuPreprocessingPlan& plan, const BatchFilterSettings& settings,
                               std::vector<float> flat, std::vector<float> dark)
    : plan_(plan), settings_(settings), flat_(std::move(flat)), dark_(std::move(dark)) {}

// The device's order of steps on a stack whose pitch is the padded width.
void BatchProcessor::process(float* images, int count) {
  const PaddedFrame f = plan_.frame(plan_.padWidth);
  const size_t w = size_t(f.width), h = size_t(f.height);
  // Clears what an earlier batch left and fits the stack to this `count`, so margins that no step
  // pads stay zero.
  stack_.assign(size_t(f.imageStride()) * size_t(count), 0.0f);
  for (int i = 0; i < count; ++i)
    for (size_t y = 0; y < h; ++y)
      std::copy_n(images + (i * h + y) * w, w, stack_.data() + (i * f.paddedHeight() + f.top + y) * f.pitch + f.left);
  // Comes before the padding, so that the margins repeat corrected edge samples and not raw ones.
  flatDarkCorrection(stack_.data(), f, count, flat_.data(), dark_.data());
  // The two-dimensional padding fills the side margins as well, so the row padding is needed only
  // without it.
  if (plan_.padsVertically()) {
    paddingHoldValue(stack_.data(), f, count);
  } else if (plan_.padsHorizontally()) {
    horizontalPaddingHoldValue(stack_.data(), f, f.paddedHeight() * count);
  }
  if (plan_.paganin) paganinFilter(stack_.data(), f, count, settings_);
  if (plan_.padsVertically()) removeTopBottomMargins(stack_.data(), f, count);
  minusLog(stack_.data(), f, count, settings_.minTransmission);
  if (plan_.ramp) rampFilter(stack_.data(), f, f.height * count, settings_.apodizationStart);
  // Images now follow one another without vertical margins, so one row index runs through the
  // whole batch.
  for (size_t row = 0; row < h * size_t(count); ++row)
    std::copy_n(stack_.data() + row * f.pitch + f.left, w, images + row * w);
}

}  // namespace recon::host
