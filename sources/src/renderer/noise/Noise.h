#pragma once
// Photon statistics and camera model of a World: per energy band the detected
// X-ray photons per pixel and the electrons per photon, the camera's gain,
// offset, dark current, readout noise, accumulation and saturation, the noise
// reduction of the detector blur, the expected signal and noise figures, and
// the random generators of the two image operations (one on the host, one per
// pixel on the GPU).
//
// This header needs neither the World nor the complex image: the World side
// (init from a World) and the image side live in separate libraries, because
// the World's mesh dependency changes the FFT scalar type of whatever
// includes the FFT headers next to it.

#include "NoisePixel.h"
#include "common/core/RandnKiss.h"
#include "renderer/spectrum/SpectrumComponent.h"

#include <QMetaType>

#include <cstdint>
#include <memory>
#include <vector>

class World;
namespace kvr {
class Image;
}

// What the noise model takes from a World.
struct NoiseSettings {
  bool disableNoise = false;
  std::int32_t width = 0;  // detector pixels: the size of the GPU states
  std::int32_t height = 0;
  // Detector MTF as a psfFilterSize^2 frequency-domain filter; empty when the
  // detector does not blur.
  std::vector<float> psfFilter;
  double countsPerElectron = 2.0;
  double darkCountOffset = 0.0;         // counts per frame
  double darkElectronPerSeconds = 0.0;  // per pixel
  double readoutDeviation = 0.0;        // electrons
  double maxCount = 4095.0;             // counts per frame
  double exposureTime = 1.0;            // s per frame
  std::int32_t accumulation = 1;
  bool averageAccumulation = false;

  static constexpr int psfFilterSize = 31;
};

// The World's camera, acquisition and detector MTF as the noise model sees them.
NoiseSettings noiseSettingsOf(const World& world);

struct Noise {
  RandnKiss random = RandnKiss::createRandom();
  std::vector<float> componentEfficiency;  // electrons per detected X-ray photon, per band
  std::vector<float> componentFlux;        // detected X-ray photons per pixel, per band
  RandnKiss* gpuStates = nullptr;          // device memory, one per detector pixel
  std::int32_t componentCount = 0;
  bool disableNoise = false;
  float psfNoiseReduction = 1.0f;  // sum of the squared detector PSF values
  float countsPerElectron = 2.0f;
  float darkOffset = 92.28f;       // counts, all frames
  float darkCurrent = 4.99f;       // electrons, all frames
  float readoutDeviation = 5.77f;  // electrons
  bool averageAccumulation = false;
  std::int32_t accumulation = 1;
  float maxCount = noise::largestFloat;  // saturation of the delivered image
  // Expected figures of an unattenuated pixel: sums over the bands, and their
  // noise. With averaging they describe one averaged image.
  float rawFlux = 0.0f;
  float filteredFlux = 0.0f;
  float detectedFlux = 0.0f;
  float electronFlux = 0.0f;
  float counts = 0.0f;
  float rawFluxNoise = 0.0f;
  float filteredFluxNoise = 0.0f;
  float detectedFluxNoise = 0.0f;
  float electronNoise = 0.0f;
  float countsNoise = 0.0f;  // standard deviation of the delivered counts
  bool useGpu = false;
  std::int64_t gpuStateCount = 0;  // states behind gpuStates

  Noise();
  ~Noise();
  Noise(const Noise&) = delete;
  Noise& operator=(const Noise&) = delete;

  // Fills every member but `random` from the World and the bands. With useGpu
  // (and noise enabled) one generator state per detector pixel is allocated on
  // the calling thread's current device; CUDA failures throw runtime_error.
  void init(const World& world, bool useGpu, std::vector<SpectrumComponent> components);
  void init(const NoiseSettings& settings, bool useGpu, std::vector<SpectrumComponent> components);

  // In place: intensity normalised to the unattenuated beam -> electrons per
  // pixel with the photon noise of band componentIndex.
  void convertToNoisyIntensity(int componentIndex, kvr::Image& image);
  // In place: electrons per pixel -> delivered counts.
  void computeSensorImage(kvr::Image& image);

  void releaseGpuStates();
  float getPsfNoiseReduction() const { return psfNoiseReduction; }
  // Noise of an unattenuated pixel relative to its expected signal counts, in %.
  float noisePercent() const { return countsNoise * 100.0f / counts; }
  noise::SensorModel sensorModel() const;

 private:
  void setBands(const std::vector<SpectrumComponent>& components);
  void setCamera(const NoiseSettings& settings);
  void computeFigures(const NoiseSettings& settings, const std::vector<SpectrumComponent>& components);
  void checkImage(const kvr::Image& image, const char* function) const;
};

using NoisePtr = std::shared_ptr<Noise>;
Q_DECLARE_METATYPE(NoisePtr)

// Registers "NoisePtr" for queued signals; called by every constructor, cheap after the first.
void registerNoiseMetaType();

// Sum of the squared spatial PSF values of a psfFilterSize^2 frequency filter.
float psfNoiseReductionOf(const std::vector<float>& psfFilter);
