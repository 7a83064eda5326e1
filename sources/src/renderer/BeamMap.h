#pragma once
// What a render prepares once before its series: the beam-intensity map (the
// optional modulation image of the project, resampled onto the detector, times
// the distance and obliquity fall-off of a point source) and the two Fourier
// filters, the detector PSF and the source-spot blur.

#include "common/image/ImageFileUtils.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class World;

// Bilinear resample of the first slice of a float32 modulation image onto a
// width x height grid, sampling output pixel (c, r) at (c + 0.5, r + 0.5) in
// units of the image's pixels scaled to the detector. Throws
// std::runtime_error for another data type and std::invalid_argument for an
// image of fewer than two columns or rows, which cannot be interpolated.
std::vector<float> resampleBeamModulation(const MemoryImage& image, int width, int height);

// Multiplies each value by the inverse-square and obliquity fall-off of the
// pixel seen from the source: (D^2 / sqrt((D^2 + y^2)(D^2 + x^2))) * (D^2 / (D^2 + x^2 + y^2)).
void weightByDistance(std::vector<float>& map, const World& world);

// The map of a World: "beamIntensityModulation.tif" of the project folder when
// anything is at that name (else 1; a link that leads nowhere fails as the
// file it is), then weighted by distance. A file more than 4 times finer than
// the detector along a side is refused, naming both sizes, before its pixels
// are read.
std::vector<float> buildBeamMap(const World& world);

// The header of the map file of a World, held to the size buildBeamMap
// allows, before a pixel is read: what its read will take, for the checks
// before a run; empty without a file. Throws as buildBeamMap for a file it
// would refuse for its header.
std::optional<ImageHeader> beamModulationHeader(const World& world);

// What the map file of a World holds, for the checks before a run: its
// largest value and where it is, and the fault that makes it unusable,
// naming the file: the first value (of its first slice, row by row) that is
// not a finite number 0 or more, which turns the images it multiplies into
// NaN or negative counts, or 0 everywhere, which lets no X-ray reach the
// detector. Without a file the map is 1 everywhere.
struct BeamModulation {
  bool file = false;
  std::string path;
  double largest = 1;
  std::uint64_t largestX = 0, largestY = 0;
  std::string fault;  // "" when the map can be used
};
// Throws as resampleBeamModulation for a map that cannot be used at all.
BeamModulation inspectBeamModulation(const World& world);

// The largest factor of the distance and obliquity fall-off over the
// detector (weightByDistance): that of the pixel nearest the foot of the
// source; 1 when the source faces a pixel's centre.
double largestDistanceWeight(const World& world);

// Detector PSF in detector pixel units, FFT order; empty when the MTF has no curve.
std::vector<float> buildPsfFilter(const World& world);

// Transfer function of the source spot (FWHM dim_x, dim_y magnified by d1/d0)
// in FFT order; empty when the source has no size.
std::vector<float> buildSourceBlurFilter(const World& world);

// True for a filter that is exactly 1 at every frequency (false for none):
// multiplying a spectrum by it changes nothing, so the renderer skips it
// together with the transforms it would cost.
bool isUnitFilter(const std::vector<float>& filter);
