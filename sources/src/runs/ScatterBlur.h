#pragma once
// The blur of a Monte Carlo scatter image: a circular convolution (no zero
// padding) with a filter given in the frequency domain, on the GPU or the
// host. Only ScatterBlur.cpp sees the FFT headers.

#include <memory>
#include <vector>

namespace runs {

class ScatterBlur {
public:
  // filter: width x height factors in FFT order (index x + width * y), 1 at
  // frequency 0. On the GPU the calling thread's device holds it.
  ScatterBlur(const std::vector<float>& filter, int width, int height, bool gpu);
  ~ScatterBlur();
  ScatterBlur(const ScatterBlur&) = delete;
  ScatterBlur& operator=(const ScatterBlur&) = delete;

  // Real part of the inverse FFT of (FFT of image) x filter.
  std::vector<float> apply(const std::vector<float>& image);

private:
  struct Filter;
  std::unique_ptr<Filter> filter_;
  int width_, height_;
  bool gpu_;
};

}  // namespace runs
