#pragma once
// The last guard of every writer of a run's images: an image holding NaN or
// infinity is never written and called a success, whatever the checks of
// the set-up let through. Header only: the renderer, the Monte Carlo stage
// and the merge each say the cause they know.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

namespace kvr {

inline bool finitePixel(float value) { return std::isfinite(value); }

// Empty when every value is a finite number; else "12 of its 40401 pixels
// are not finite numbers (NaN or infinite), the first at (3, 7)", the
// position counted in rows of `width` pixels.
inline std::string nonFinitePixels(const float* values, std::size_t count, std::size_t width) {
  const float* end = values + count;
  const float* first = std::find_if_not(values, end, finitePixel);
  if (first == end) return std::string();
  const std::size_t at = std::size_t(first - values);
  const std::size_t bad = std::size_t(std::count_if(first, end, [](float v) { return !finitePixel(v); }));
  const std::size_t w = std::max<std::size_t>(width, 1);
  return std::to_string(bad) + " of its " + std::to_string(count) +
         " pixels are not finite numbers (NaN or infinite), the first at (" + std::to_string(at % w) + ", " +
         std::to_string(at / w) + ")";
}

}  // namespace kvr
