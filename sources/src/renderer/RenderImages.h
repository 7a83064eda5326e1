#pragma once
// The complex images of one rendering thread: the projection image that
// collects the bands of an image, and the band image reused for every band.
// Created once per thread and series, so the band loop allocates nothing.
// Only RenderImages.cpp sees kvr::Image, so the renderer's other units build
// without the FFT headers.

#include <memory>
#include <vector>

struct Noise;
class ProjectionScreen;
namespace kvr {
class Image;
}

class RenderImages {
public:
  // Both images zero, width x height samples, on the current device or the host.
  RenderImages(int width, int height, bool onGpu);
  ~RenderImages();
  RenderImages(const RenderImages&) = delete;
  RenderImages& operator=(const RenderImages&) = delete;

  // Projection image.
  void clearProjection();
  void setProjectionReal(const std::vector<float>& values);
  // Multiplies the spectrum by a filter in FFT order (device or host floats).
  void filterProjection(const float* filter);
  void projectionSensorImage(Noise& noise);
  std::vector<float> projectionReal();

  // Band image: the unit wave, each object's transmission, the intensity
  // (propagated or squared), the beam map, the source blur, photon noise.
  void startBand();
  void transmitBand(const ProjectionScreen& screen, float attenuation, float phase);
  void propagateBand(double d0, double d1, double lambda, double pixelX, double pixelY);
  void squareBand();
  void weightBand(const float* map);
  void filterBand(const float* filter);
  void noisyBand(Noise& noise, int band);
  void addBandToProjection();
  // The band as its own image: PSF (when given), camera model, real parts.
  // Changes the band image, not the projection image.
  std::vector<float> bandSensorReal(const float* psf, Noise& noise);

private:
  std::unique_ptr<kvr::Image> projection_;
  std::unique_ptr<kvr::Image> band_;
};
