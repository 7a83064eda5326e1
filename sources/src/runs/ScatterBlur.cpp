/*
 * Builds the filter image once, at construction, and each blur reuses it on an image of its own.
 */
#include "runs/ScatterBlur.h"

#include "common/image/ImageFFT.h"

namespace runs {

struct ScatterBlur::Filter {
  kvr::Image spectrum;
};

ScatterBlur::ScatterBlur(const std::vector<float>& filter, int width, int height, bool gpu)
    : filter_(new Filter{kvr::Image(filter, width, height, true, gpu)}), width_(width), height_(height), gpu_(gpu) {}

// Defaulted here, since unique_ptr can delete Filter only where that type is complete.
ScatterBlur::~ScatterBlur() = default;

std::vector<float> ScatterBlur::apply(const std::vector<float>& image) {
  kvr::Image blurred(image, width_, height_, false, gpu_);
  blurred ^= filter_->spectrum;
  return blurred.getReal();
}

}  // namespace runs
