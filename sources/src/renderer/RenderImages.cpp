/*
 * Carries out the steps of the band loop as operations on two complex images. A band starts as a
 * unit wave, is changed in place into an intensity, and is then added to the projection image,
 * which has to be cleared before the first band. Filters, maps and noise models stay with the
 * caller and are only used during a call.
 */
#include "RenderImages.h"

#include "common/image/ImageFFT.h"
#include "renderer/noise/Noise.h"
#include "renderer/casting/ProjectionScreen.h"
#include "renderer/wave/Propagation.h"

RenderImages::RenderImages(int width, int height, bool onGpu)
    : projection_(std::make_unique<kvr::Image>(width, height, onGpu, false)),
      band_(std::make_unique<kvr::Image>(width, height, onGpu, false)) {}

// Defined here because unique_ptr needs the complete kvr::Image to delete it, and the header only
// declares that class.
RenderImages::~RenderImages() = default;

void RenderImages::clearProjection() { projection_->fill({0.0f, 0.0f}); }

void RenderImages::setProjectionReal(const std::vector<float>& values) { projection_->setReal(values); }

void RenderImages::filterProjection(const float* filter) { *projection_ ^= filter; }

void RenderImages::projectionSensorImage(Noise& noise) { noise.computeSensorImage(*projection_); }

std::vector<float> RenderImages::projectionReal() { return projection_->getReal(); }

// Amplitude 1 with no imaginary part, the neutral start for the objects' transmissions.
void RenderImages::startBand() { band_->fill({1.0f, 0.0f}); }

void RenderImages::transmitBand(const ProjectionScreen& screen, float attenuation, float phase) {
  screen.convertToWave(*band_, attenuation, phase);
}

void RenderImages::propagateBand(double d0, double d1, double lambda, double pixelX, double pixelY) {
  propagateWave(*band_, d0, d1, lambda, pixelX, pixelY);
}

// Without phase the wave is real, so its square is its intensity.
void RenderImages::squareBand() { *band_ *= *band_; }

void RenderImages::weightBand(const float* map) { *band_ *= map; }

void RenderImages::filterBand(const float* filter) { *band_ ^= filter; }

void RenderImages::noisyBand(Noise& noise, int band) { noise.convertToNoisyIntensity(band, *band_); }

void RenderImages::addBandToProjection() { *projection_ += *band_; }

std::vector<float> RenderImages::bandSensorReal(const float* psf, Noise& noise) {
  // The blur comes before the camera model, so that what the camera adds is not smoothed by the
  // PSF.
  if (psf) *band_ ^= psf;
  noise.computeSensorImage(*band_);
  return band_->getReal();
}
