// GPU compute steps of kvr::Image in a build without CUDA: creating a GPU
// image fails with the device message, so no other step can be reached.

#include "common/core/Device.h"
#include "ImageBackend.h"

namespace kvr::detail {

namespace {

[[noreturn]] void unavailable(const char* function, int line) { throwNoCuda(function, __FILE__, line); }

}  // namespace

void gpuCreate(Image&) { unavailable("kvr::Image::Image", __LINE__); }
void gpuRelease(Image&) noexcept {}
void gpuTransform(Image&, bool inverse) { unavailable(inverse ? "kvr::Image::ifft" : "kvr::Image::fft", __LINE__); }
void gpuRun(const ElementJob&, const char* function) { unavailable(function, __LINE__); }
void gpuCopy(void*, const void*, size_t, bool, const char* function) { unavailable(function, __LINE__); }
void gpuCopyComponent(void*, const void*, int, bool, const char* function) { unavailable(function, __LINE__); }
void gpuZero(void*, size_t, const char* function) { unavailable(function, __LINE__); }

}  // namespace kvr::detail
