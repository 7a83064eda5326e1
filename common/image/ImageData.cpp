// Ways in and out of kvr::Image: constructors from samples, buffer pointers,
// reads (which settle the domain first) and writes (which never transform).

#include "common/core/Errors.h"
#include "ImageBackend.h"
#include "ImageFFT.h"

#include <algorithm>
#include <cmath>

namespace kvr {

namespace {
// Moves samples between std::vectors and an image's two buffers, one spatial and one of
// frequencies, in host or device memory. The flag inFrequencyDomain tells which buffer is current:
// a write fills one buffer and sets the flag, which leaves the other stale. Reads go through
// getDataPtr or getFFTPtr, so the domain they need is settled before anything is copied. Vectors
// handed in are checked for size before a buffer changes.
constexpr size_t sampleBytes = sizeof(kiss_fft_cpx);
}  // namespace

namespace {

// The sample type picks the overload of setFFT or setIm; floats become real parts with zero
// imaginary parts. Those setters check the size, so a vector of the wrong length makes the
// constructor throw.
template <class Sample>
void loadSamples(Image& image, const std::vector<Sample>& data, bool isFrequencyData) {
  if (isFrequencyData)
    image.setFFT(data);
  else
    image.setIm(data);
}

}  // namespace

// A throw from the loads runs the destructor: the delegated constructor has completed.
Image::Image(const std::vector<float>& data, unsigned long long width_, unsigned long long height_,
             bool isFrequencyData, bool onGpu_)
    : Image(width_, height_, onGpu_, false) {
  loadSamples(*this, data, isFrequencyData);
}

Image::Image(const std::vector<kiss_fft_cpx>& data, unsigned long long width_, unsigned long long height_,
             bool isFrequencyData, bool onGpu_)
    : Image(width_, height_, onGpu_, false) {
  loadSamples(*this, data, isFrequencyData);
}

// For a GPU image this is a device address: host code must pass it to the gpuCopy functions, not
// dereference it.
kiss_fft_cpx* Image::getDataPtr() {
  toSpatialDomain();
  return spatialBuffer();
}

kiss_fft_cpx* Image::getFFTPtr() {
  toFrequencyDomain();
  return frequencyBuffer();
}

// Counts samples, not bytes, and compares only the total: 24 values fit a 6 x 4 image and a 4 x 6
// one alike.
void Image::checkSize(size_t count, const char* function) const {
  if (count != static_cast<size_t>(sampleCount()))
    KVR_THROW(std::invalid_argument, std::string(function) + ": Image sizes are different.");
}

namespace {

std::vector<kiss_fft_cpx> copyOut(const kiss_fft_cpx* source, int n, bool onGpu, const char* function) {
  std::vector<kiss_fft_cpx> out(static_cast<size_t>(n));
  if (onGpu)
    detail::gpuCopy(out.data(), source, out.size() * sampleBytes, false, function);
  else
    std::copy(source, source + n, out.begin());
  return out;
}

}  // namespace

std::vector<kiss_fft_cpx> Image::getData() {
  return copyOut(getDataPtr(), sampleCount(), onGpu, "kvr::Image::getData");
}

std::vector<kiss_fft_cpx> Image::getFFT() { return copyOut(getFFTPtr(), sampleCount(), onGpu, "kvr::Image::getFFT"); }

std::vector<float> Image::readSpatialComponent(int component, const char* function) {
  const kiss_fft_cpx* samples = getDataPtr();
  std::vector<float> out(static_cast<size_t>(sampleCount()));
  if (onGpu) {
    // Byte offset of the component within a sample: component 1 starts at byte 4, and the strided
    // copy then takes bytes 4, 12, 20 and so on.
    const char* first = reinterpret_cast<const char*>(samples) + component * sizeof(float);
    detail::gpuCopyComponent(out.data(), first, sampleCount(), false, function);
  } else {
    for (size_t i = 0; i < out.size(); ++i) out[i] = component == 0 ? samples[i].r : samples[i].i;
  }
  return out;
}

std::vector<float> Image::getReal() { return readSpatialComponent(0, "kvr::Image::getReal"); }

std::vector<float> Image::getImaginary() { return readSpatialComponent(1, "kvr::Image::getImaginary"); }

// The moduli are computed on the host, so a GPU image is first copied over whole.
std::vector<float> Image::getModulus() {
  const std::vector<kiss_fft_cpx> samples = getData();
  std::vector<float> out(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) out[i] = complexModulus(samples[i]);
  return out;
}

// Component 0 is the real part, 1 the imaginary. The other one keeps what the spatial buffer last
// held, even if the frequency buffer was current.
void Image::writeSpatialComponent(const std::vector<float>& v, int component, const char* function) {
  checkSize(v.size(), function);
  if (onGpu) {
    char* first = reinterpret_cast<char*>(devData) + component * sizeof(float);
    detail::gpuCopyComponent(first, v.data(), sampleCount(), true, function);
  } else {
    for (size_t i = 0; i < v.size(); ++i) (component == 0 ? hostData[i].r : hostData[i].i) = v[i];
  }
  // Set last, so that a throw from the size check or the copy leaves the flag as it was.
  inFrequencyDomain = false;
}

void Image::setReal(const std::vector<float>& v) { writeSpatialComponent(v, 0, "kvr::Image::setReal"); }

void Image::setImaginary(const std::vector<float>& v) { writeSpatialComponent(v, 1, "kvr::Image::setImaginary"); }

void Image::setIm(const std::vector<float>& v) {
  // setReal checks too, but only after the zeroing below; checking here keeps the old samples when
  // the size is wrong.
  checkSize(v.size(), "kvr::Image::setIm");
  if (onGpu)
    detail::gpuZero(devData, static_cast<size_t>(sampleCount()) * sampleBytes, "kvr::Image::setIm");
  else
    std::fill(hostData, hostData + sampleCount(), kiss_fft_cpx{0.0f, 0.0f});
  setReal(v);
}

// Leaves inFrequencyDomain to the caller, which knows which buffer the target is.
void Image::copyIn(kiss_fft_cpx* target, const std::vector<kiss_fft_cpx>& v, const char* function) {
  checkSize(v.size(), function);
  if (onGpu)
    detail::gpuCopy(target, v.data(), v.size() * sampleBytes, true, function);
  else
    std::copy(v.begin(), v.end(), target);
}

void Image::setIm(const std::vector<kiss_fft_cpx>& v) {
  copyIn(spatialBuffer(), v, "kvr::Image::setIm");
  inFrequencyDomain = false;
}

void Image::setFFT(const std::vector<kiss_fft_cpx>& v) {
  copyIn(frequencyBuffer(), v, "kvr::Image::setFFT");
  inFrequencyDomain = true;
}

void Image::setFFT(const std::vector<float>& v) {
  checkSize(v.size(), "kvr::Image::setFFT");
  if (onGpu) {
    const size_t bytes = static_cast<size_t>(sampleCount()) * sampleBytes;
    // The component copy writes only the real floats, so the imaginary ones must be cleared first;
    // the host loop sets both at once.
    detail::gpuZero(devFFT, bytes, "kvr::Image::setFFT");
    detail::gpuCopyComponent(devFFT, v.data(), sampleCount(), true, "kvr::Image::setFFT");
  } else {
    for (size_t i = 0; i < v.size(); ++i) hostFFT[i] = kiss_fft_cpx{v[i], 0.0f};
  }
  inFrequencyDomain = true;
}

}  // namespace kvr
