/*
 * Manages the two sample buffers of an image, on the host or on the GPU, and moves its content
 * between them. The constructor checks the size before it allocates; release undoes the allocation
 * for the destructor, for move assignment and for a constructor that fails. fft and ifft transform
 * unconditionally and then set inFrequencyDomain, from which toFrequencyDomain and toSpatialDomain
 * decide whether a transform is needed.
 */
#include "ImageFFT.h"

#include "common/core/Errors.h"
#include "HostFft.h"
#include "ImageBackend.h"

#include <climits>
#include <utility>

namespace kvr {

std::string cufftResultName(int result) {
  static const char* const names[] = {
      "CUFFT_SUCCESS",        "CUFFT_INVALID_PLAN", "CUFFT_ALLOC_FAILED", "CUFFT_INVALID_TYPE",
      "CUFFT_INVALID_VALUE",  "CUFFT_INTERNAL_ERROR", "CUFFT_EXEC_FAILED", "CUFFT_SETUP_FAILED",
      "CUFFT_INVALID_SIZE",   "CUFFT_UNALIGNED_DATA"};
  // A negative code becomes a huge unsigned one, -1 for instance 4294967295, so one comparison
  // refuses both ends.
  const unsigned code = static_cast<unsigned>(result);
  return code < sizeof(names) / sizeof(names[0]) ? names[code] : "<unknown>";
}

// The height is tested for 0 before it divides. The division catches products that wrap in 64
// bits: 2^33 x 2^33 comes out as 0, and 0 / 2^33 is not 2^33.
Image::Image(unsigned long long width_, unsigned long long height_, bool onGpu_, bool inFrequencyDomain_)
    : onGpu(onGpu_), inFrequencyDomain(inFrequencyDomain_) {
  // Sample counts are 32-bit signed throughout (kernels, loops, cuFFT plans);
  // refusing larger or empty images here keeps every later index valid.
  if (width_ == 0 || height_ == 0 || width_ * height_ / height_ != width_ || width_ * height_ > INT_MAX)
    KVR_THROW(std::invalid_argument, "kvr::Image::Image: image of " + std::to_string(width_) + " x " +
                                         std::to_string(height_) +
                                         " samples is empty or holds more than 2147483647 samples");
  width = static_cast<int>(width_);
  height = static_cast<int>(height_);
  try {
    if (onGpu)
      detail::gpuCreate(*this);
    else
      createOnHost();
  } catch (...) {
    // No destructor runs for an object whose constructor throws, so what was allocated so far is
    // freed here.
    release();
    throw;
  }
}

void Image::createOnHost() {
  const size_t n = static_cast<size_t>(sampleCount());
  hostData = new kiss_fft_cpx[n]();
  hostFFT = new kiss_fft_cpx[n]();
  kissFwd = HostFftPlan::get(width, height, false);
  kissInv = HostFftPlan::get(width, height, true);
}

Image::~Image() { release(); }

void Image::release() noexcept {
  if (onGpu) detail::gpuRelease(*this);
  delete[] hostData;
  delete[] hostFFT;
  // The nulls let release run again without a double delete; the plans are shared, so they are
  // only forgotten.
  hostData = hostFFT = nullptr;
  kissFwd = kissInv = nullptr;
}

// The members start from their defaults, null and off the GPU, so the release in the assignment
// finds nothing to free.
Image::Image(Image&& other) noexcept { *this = std::move(other); }

Image& Image::operator=(Image&& other) noexcept {
  if (this == &other) return *this;
  release();
  hostData = std::exchange(other.hostData, nullptr);
  hostFFT = std::exchange(other.hostFFT, nullptr);
  devData = std::exchange(other.devData, nullptr);
  devFFT = std::exchange(other.devFFT, nullptr);
  width = std::exchange(other.width, 0);
  height = std::exchange(other.height, 0);
  onGpu = other.onGpu;
  planFwd = std::exchange(other.planFwd, noPlan);
  planInv = std::exchange(other.planInv, noPlan);
  kissFwd = std::exchange(other.kissFwd, nullptr);
  kissInv = std::exchange(other.kissInv, nullptr);
  inFrequencyDomain = other.inFrequencyDomain;
  return *this;
}

kiss_fft_cpx* Image::spatialBuffer() const {
  return onGpu ? reinterpret_cast<kiss_fft_cpx*>(devData) : hostData;
}

kiss_fft_cpx* Image::frequencyBuffer() const {
  return onGpu ? reinterpret_cast<kiss_fft_cpx*>(devFFT) : hostFFT;
}

void Image::run(detail::ElementJob& job, const char* function) {
  job.n = sampleCount();
  if (onGpu)
    detail::gpuRun(job, function);
  else
    detail::runOnHost(job);
}

void Image::fft() {
  if (onGpu)
    detail::gpuTransform(*this, false);
  else
    kissFwd->run(hostData, hostFFT);
  inFrequencyDomain = true;
}

void Image::ifft() {
  if (onGpu) {
    detail::gpuTransform(*this, true);
    detail::ElementJob normalise;
    normalise.op = detail::ElementOp::overScalar;
    // Not getDataPtr: the flag still says frequency, so that would start ifft again.
    normalise.a = normalise.out = spatialBuffer();
    normalise.scalar = fftNormalisation(width, height);
    run(normalise, "kvr::Image::ifft");
  } else {
    kissInv->run(hostFFT, hostData);  // normalised in its last pass
  }
  inFrequencyDomain = false;
}

void Image::toFrequencyDomain() {
  if (!inFrequencyDomain) fft();
}

void Image::toSpatialDomain() {
  if (inFrequencyDomain) ifft();
}

}  // namespace kvr
