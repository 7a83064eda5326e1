#pragma once
// kvr::Image: a complex 2-D image held in a spatial and a frequency buffer,
// either on the calling thread's current CUDA device (cuFFT) or on the host
// (KISS FFT). A flag names the buffer that holds the current content; every
// access first brings the image into the domain it works in, so a chain of
// operations transforms only where the domain changes.
//
// Samples are row-major (index x + y * width); the frequency buffer uses the
// transforms' natural, unshifted bin order. The forward transform is not
// normalised, the inverse one divides by width * height.
//
// GPU images never select a device: create and use them on a thread whose
// current device is the one that should hold them. This header is plain C++;
// device pointers are typed float2 through a forward declaration.

#include "ComplexOps.h"

#include <string>
#include <vector>

struct float2;

namespace kvr {

class HostFftPlan;

namespace detail {
enum class ElementOp;
struct ElementJob;
}  // namespace detail

// Name of a cuFFT result code ("CUFFT_INVALID_SIZE" for 8), "<unknown>" for any
// code outside 0..9, negative ones included.
std::string cufftResultName(int result);

class Image {
 public:
  // Zeroed image of width x height samples; inFrequencyDomain only says which
  // of the two (both zero) buffers counts as current.
  Image(unsigned long long width, unsigned long long height, bool onGpu, bool inFrequencyDomain);
  // Images loaded with real or complex samples, as spectrum (isFrequencyData)
  // or as spatial samples.
  Image(const std::vector<float>& data, unsigned long long width, unsigned long long height, bool isFrequencyData,
        bool onGpu);
  Image(const std::vector<kiss_fft_cpx>& data, unsigned long long width, unsigned long long height,
        bool isFrequencyData, bool onGpu);
  ~Image();

  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  // A moved-from image owns nothing; destroying or assigning to it is all it supports.
  Image(Image&& other) noexcept;
  Image& operator=(Image&& other) noexcept;

  // Unconditional transforms: fft always reads the spatial buffer, ifft always
  // the frequency buffer.
  void fft();
  void ifft();
  void toFrequencyDomain();
  void toSpatialDomain();

  // Pointers to the first sample of the spatial or frequency buffer (device
  // addresses on the GPU), after bringing the image into that domain.
  kiss_fft_cpx* getDataPtr();
  kiss_fft_cpx* getFFTPtr();

  // Reads bring the image into the domain they read and leave it there.
  std::vector<kiss_fft_cpx> getData();
  std::vector<kiss_fft_cpx> getFFT();
  std::vector<float> getReal();
  std::vector<float> getImaginary();
  std::vector<float> getModulus();

  // Writes never transform; they make the written domain current.
  void setFFT(const std::vector<float>& v);  // samples (v[i], 0)
  void setFFT(const std::vector<kiss_fft_cpx>& v);
  void setIm(const std::vector<float>& v);  // samples (v[i], 0)
  void setIm(const std::vector<kiss_fft_cpx>& v);
  void setReal(const std::vector<float>& v);       // imaginary parts kept
  void setImaginary(const std::vector<float>& v);  // real parts kept

  // Element-wise arithmetic. Image operands are transformed into the working
  // domain and stay there: + and - work in this image's domain, * and / in the
  // spatial one, ^= multiplies spectra. Factor arrays (width*height floats)
  // must live where the image lives.
  Image operator+(Image& other);
  Image operator-(Image& other);
  Image operator*(Image& other);
  Image operator/(Image& other);
  Image& operator+=(Image& other);
  Image& operator-=(Image& other);
  Image& operator*=(Image& other);
  Image& operator/=(Image& other);
  Image& operator^=(Image& other);
  Image& operator*=(const float* factors);
  Image& operator^=(const float* factors);
  Image& operator*=(kiss_fft_cpx s);
  Image& operator+=(kiss_fft_cpx s);
  // Writes v into every spatial sample and abandons any spectrum.
  void fill(kiss_fft_cpx v);

  kiss_fft_cpx* hostData = nullptr;
  kiss_fft_cpx* hostFFT = nullptr;
  float2* devData = nullptr;
  float2* devFFT = nullptr;
  int width = 0;
  int height = 0;
  bool onGpu = false;
  int planFwd = noPlan;  // cuFFT plan handles (cufftHandle)
  int planInv = noPlan;
  // Host transforms: the process-wide plans of this size (HostFft.h), shared
  // with every other host image of the same size, so not owned by the image.
  const HostFftPlan* kissFwd = nullptr;
  const HostFftPlan* kissInv = nullptr;
  bool inFrequencyDomain = false;

  static constexpr int noPlan = -1;  // cuFFT hands out 0 as a valid plan

  int sampleCount() const { return width * height; }

 private:
  void createOnHost();
  void release() noexcept;
  // Buffers as they are, without settling the domain (device addresses on the GPU).
  kiss_fft_cpx* spatialBuffer() const;
  kiss_fft_cpx* frequencyBuffer() const;
  kiss_fft_cpx* workingBuffer(bool inFrequency) { return inFrequency ? getFFTPtr() : getDataPtr(); }
  void run(detail::ElementJob& job, const char* function);
  void checkSize(size_t count, const char* function) const;
  void checkOperand(const Image& other, const char* function) const;
  void copyIn(kiss_fft_cpx* target, const std::vector<kiss_fft_cpx>& v, const char* function);
  void writeSpatialComponent(const std::vector<float>& v, int component, const char* function);
  std::vector<float> readSpatialComponent(int component, const char* function);
  Image combined(Image& other, detail::ElementOp op, bool inFrequency, const char* function);
  Image& combineInPlace(Image& other, detail::ElementOp op, bool inFrequency, const char* function);
  Image& withFactors(const float* factors, bool inFrequency, const char* function);
  Image& withValue(detail::ElementOp op, kiss_fft_cpx s, const char* function);
};

}  // namespace kvr
