// Element-wise arithmetic of kvr::Image. Preconditions and domains are settled
// here once; the work itself is one job for the host loop or a GPU kernel.

#include "common/core/Errors.h"
#include "ImageBackend.h"
#include "ImageFFT.h"

namespace kvr {

using detail::ElementJob;
using detail::ElementOp;

// Compares both sides, not the number of samples, so 4x3 against 3x4 is refused. Callers run it
// before they ask for a working buffer, so a refused operand keeps its domain.
void Image::checkOperand(const Image& other, const char* function) const {
  if (other.width != width || other.height != height)
    KVR_THROW(std::invalid_argument, std::string(function) + ": Image sizes are different.");
  if (other.onGpu != onGpu)
    KVR_THROW(std::invalid_argument, std::string(function) + ": Image are not on the same device (GPU and host)");
}

// The new image starts in the working domain, so preparing it never transforms.
Image Image::combined(Image& other, ElementOp op, bool inFrequency, const char* function) {
  checkOperand(other, function);
  Image result(static_cast<unsigned long long>(width), static_cast<unsigned long long>(height), onGpu, inFrequency);
  ElementJob job;
  job.op = op;
  job.a = workingBuffer(inFrequency);
  // The operand is not const because this may transform it in place: after a product of two
  // images, an operand that held a spectrum is left in the spatial domain.
  job.b = other.workingBuffer(inFrequency);
  job.out = result.workingBuffer(inFrequency);
  run(job, function);
  return result;
}

Image& Image::combineInPlace(Image& other, ElementOp op, bool inFrequency, const char* function) {
  checkOperand(other, function);
  ElementJob job;
  job.op = op;
  // Input and output are one buffer, and with image *= image the operand is that buffer too. This
  // works because each output sample depends only on the input samples at the same index.
  job.a = job.out = workingBuffer(inFrequency);
  job.b = other.workingBuffer(inFrequency);
  run(job, function);
  return *this;
}

// A bare pointer carries no length, so nothing can be checked here: the caller must supply one
// float for each sample of the image.
Image& Image::withFactors(const float* factors, bool inFrequency, const char* function) {
  ElementJob job;
  job.op = ElementOp::timesFactors;
  job.a = job.out = workingBuffer(inFrequency);
  job.factors = factors;
  run(job, function);
  return *this;
}

Image& Image::withValue(ElementOp op, kiss_fft_cpx s, const char* function) {
  ElementJob job;
  job.op = op;
  // The value applies to spatial samples, even if the image held a spectrum. The domain matters
  // for a sum: a constant added to every spectral sample would change only the first pixel.
  job.a = job.out = getDataPtr();
  job.value = s;
  run(job, function);
  return *this;
}

Image Image::operator+(Image& other) {
  // The transform is linear, so a sum is right in either domain. It is taken in the one this image
  // is in, and the other image follows. The flag is passed by value, so the choice is fixed before
  // any buffer is prepared.
  return combined(other, ElementOp::add, inFrequencyDomain, "kvr::Image::operator+");
}

Image Image::operator-(Image& other) {
  return combined(other, ElementOp::subtract, inFrequencyDomain, "kvr::Image::operator-");
}

// Unlike a sum, a product depends on the domain: multiplying spectra would convolve the images.
// The spatial domain is therefore fixed here, whatever the operands hold.
Image Image::operator*(Image& other) { return combined(other, ElementOp::multiply, false, "kvr::Image::operator*"); }

Image Image::operator/(Image& other) { return combined(other, ElementOp::divide, false, "kvr::Image::operator/"); }

Image& Image::operator+=(Image& other) {
  return combineInPlace(other, ElementOp::add, inFrequencyDomain, "kvr::Image::operator+=");
}

Image& Image::operator-=(Image& other) {
  return combineInPlace(other, ElementOp::subtract, inFrequencyDomain, "kvr::Image::operator-=");
}

Image& Image::operator*=(Image& other) {
  return combineInPlace(other, ElementOp::multiply, false, "kvr::Image::operator*=");
}

Image& Image::operator/=(Image& other) {
  return combineInPlace(other, ElementOp::divide, false, "kvr::Image::operator/=");
}

// Product of spectra: a circular convolution of the two images.
Image& Image::operator^=(Image& other) {
  return combineInPlace(other, ElementOp::multiply, true, "kvr::Image::operator^=");
}

Image& Image::operator*=(const float* factors) { return withFactors(factors, false, "kvr::Image::operator*="); }

Image& Image::operator^=(const float* factors) { return withFactors(factors, true, "kvr::Image::operator^="); }

Image& Image::operator*=(kiss_fft_cpx s) { return withValue(ElementOp::timesValue, s, "kvr::Image::operator*="); }

Image& Image::operator+=(kiss_fft_cpx s) { return withValue(ElementOp::addValue, s, "kvr::Image::operator+="); }

void Image::fill(kiss_fft_cpx v) {
  ElementJob job;
  job.op = ElementOp::fill;
  job.out = spatialBuffer();  // no transform: whatever spectrum the image held is abandoned
  job.value = v;
  run(job, "kvr::Image::fill");
  // Set once the job has run: the samples are now spatial, and a later request for the spectrum
  // has to transform them.
  inFrequencyDomain = false;
}

}  // namespace kvr
