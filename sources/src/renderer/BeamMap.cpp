/*
 * Prepares what a render multiplies its images and spectra by, computed from a World with no state
 * kept between calls. The beam map starts at 1 everywhere or from the project's map file, which is
 * read under a size limit, checked, and resampled to the detector; the distance fall-off is then
 * multiplied in. The functions that only inspect the file use the same path and limit, so they
 * refuse what the build would refuse. The filters are built separately, and an empty one stands
 * for no filtering.
 */
#include "BeamMap.h"

#include "common/core/ChunkCrew.h"
#include "common/core/Errors.h"
#include "common/core/RegularFile.h"
#include "common/image/ImageFileUtils.h"
#include "common/image/MemoryImage.h"
#include "renderer/wave/FresnelGeometry.h"
#include "world/World.h"

#include <QString>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Sample position and left index along one axis, clamped so that the last
// output pixels take the last input sample (fraction 1).
struct Tap {
  int index;
  float fraction;
};

boost::filesystem::path beamModulationPath(const World& world) {
  return world.projectDirectory + "/beamIntensityModulation.tif";
}

// The resample reads two map pixels per detector pixel along a side: a map
// more than this many times finer than the detector leaves over half of its
// pixels unread, and a header claiming such a size is refused before the
// pixels are allocated.
constexpr std::uint64_t kFinestMapPerDetectorPixel = 4;

ExpectedImageSize beamMapSize(const World& world) {
  // Raising each side to at least 1 before the unsigned conversion keeps a zero or negative size
  // from becoming a zero or enormous limit. A 1000 x 500 detector allows a map of 4000 x 2000.
  const std::uint64_t width = std::max(world.width, 1), height = std::max(world.height, 1);
  const std::string note = std::to_string(kFinestMapPerDetectorPixel) + " times the detector's " +
                           std::to_string(width) + " x " + std::to_string(height) +
                           " pixels; resample the map to the detector's size";
  return {width * kFinestMapPerDetectorPixel, height * kFinestMapPerDetectorPixel, false, note};
}

MemoryImagePtr readBeamModulation(const boost::filesystem::path& path, const World& world) {
  return readFromTiffFile(path, beamMapSize(world));
}

void requireInterpolable(const MemoryImage& image) {
  if (image.type != ImageDataType::Float32)
    KVR_THROW(std::runtime_error, "Unsupported data type for beamIntensityModulation. It should be float32.");
  // Each tap reads a sample and its right or lower neighbour, so a side of one pixel would put the
  // clamped index at -1.
  if (image.sizeX < 2 || image.sizeY < 2 || image.sizeZ < 1)
    KVR_THROW(std::invalid_argument, "Renderer.render: beamIntensityModulation.tif must be at least 2 x 2 pixels "
                                     "to be interpolated, it is " +
                                         std::to_string(image.sizeX) + " x " + std::to_string(image.sizeY));
}

Tap tapAt(int outputIndex, float scale, std::uint64_t inputSize) {
  float pos = (static_cast<float>(outputIndex) + 0.5f) * scale;
  int index = static_cast<int>(std::floor(pos));
  if (index >= static_cast<int>(inputSize) - 1) {
    pos = static_cast<float>(inputSize - 1);
    index = static_cast<int>(inputSize) - 2;
  }
  return {index, pos - static_cast<float>(index)};
}

}  // namespace

std::vector<float> resampleBeamModulation(const MemoryImage& image, int width, int height) {
  requireInterpolable(image);
  const float* in = image.rowPtr<float>(0, 0);
  const std::uint64_t nx = image.sizeX;
  const float sx = static_cast<float>(static_cast<double>(image.sizeX) / width);
  const float sy = static_cast<float>(static_cast<double>(image.sizeY) / height);
  std::vector<float> map(static_cast<size_t>(width) * height);
  for (int r = 0; r < height; ++r) {
    const Tap ty = tapAt(r, sy, image.sizeY);
    // Stepping by nx relies on the rows lying one after another without padding.
    const float* row0 = in + static_cast<size_t>(ty.index) * nx;
    const float* row1 = row0 + nx;
    for (int c = 0; c < width; ++c) {
      const Tap tx = tapAt(c, sx, image.sizeX);
      const float fx = tx.fraction, fy = ty.fraction;
      // Blends along both rows first, then between them; the four weights add up to 1, so a
      // uniform map keeps its value.
      map[static_cast<size_t>(r) * width + c] =
          (1 - fy) * ((1 - fx) * row0[tx.index] + fx * row0[tx.index + 1]) +
          fy * ((1 - fx) * row1[tx.index] + fx * row1[tx.index + 1]);
    }
  }
  return map;
}

// Works in place on a row-major map of exactly width x height values; a second call would apply
// the fall-off twice.
void weightByDistance(std::vector<float>& map, const World& world) {
  const int width = world.width, height = world.height;
  const float d = static_cast<float>(world.d0 + world.d1);
  const float d2 = d * d;
  const double px = world.getPixelSizeX(), py = world.getPixelSizeY();
  const double offsetX = world.detector.pos_x - world.source.pos_x;
  const double offsetY = world.detector.pos_y - world.source.pos_y;
  // Bands of rows taken by whichever thread is free: a static split would wait,
  // on a busy machine, for threads not yet started, and the whole map of a
  // usual detector takes about a millisecond.
  constexpr int kRowsPerBand = 64;
  // Rounds up so a partial band is kept: 130 rows give 3 bands, the last holding rows 128 and 129.
  // Bands never share a row, so the threads write without a lock.
  const int bands = (height + kRowsPerBand - 1) / kRowsPerBand;
  kvr::shareChunks(bands, world.getNcpu(), [&](int band) {
    for (int r = band * kRowsPerBand; r < std::min(height, (band + 1) * kRowsPerBand); ++r) {
      const float y = static_cast<float>(py * (r - (height - 1) * 0.5) + offsetY);
      for (int c = 0; c < width; ++c) {
        const float x = static_cast<float>(px * (c - (width - 1) * 0.5) + offsetX);
        // Straight ahead of the source both factors are 1. At y = 0 and x = d the obliquity is
        // 0.707 and the inverse square 0.5, so the value is scaled by about 0.354.
        const float obliquity = d2 / std::sqrt((d2 + y * y) * (d2 + x * x));
        map[static_cast<size_t>(r) * width + c] *= obliquity * (d2 / (d2 + x * x + y * y));
      }
    }
  });
}

std::optional<ImageHeader> beamModulationHeader(const World& world) {
  const boost::filesystem::path path = beamModulationPath(world);
  if (!kvr::somethingAt(path)) return std::nullopt;
  return tiffHeader(path, beamMapSize(world));
}

BeamModulation inspectBeamModulation(const World& world) {
  BeamModulation m;
  const boost::filesystem::path path = beamModulationPath(world);
  if (!kvr::somethingAt(path)) return m;  // a link that leads nowhere is read, and refused
  m.file = true;
  m.path = path.string();
  const MemoryImagePtr image = readBeamModulation(path, world);
  requireInterpolable(*image);
  // Starting below every valid value lets a map of zeros end with largest 0, which the test after
  // the loops looks for.
  m.largest = -1;
  for (std::uint64_t y = 0; y < image->sizeY; ++y) {
    const float* row = image->rowPtr<float>(0, y);
    for (std::uint64_t x = 0; x < image->sizeX; ++x) {
      if (!(std::isfinite(row[x]) && row[x] >= 0)) {
        m.fault = kvr::excerpt(m.path) + ": the value at pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                  ") is " + QString::number(double(row[x])).toStdString() +
                  "; a beam map must hold finite numbers, 0 or more.";
        // Stops at the first bad value, so the largest value covers only the pixels before it and
        // is still -1 if the very first pixel is bad.
        return m;
      }
      if (row[x] > m.largest) {
        m.largest = row[x];
        m.largestX = x;
        m.largestY = y;
      }
    }
  }
  if (m.largest == 0)
    m.fault = kvr::excerpt(m.path) + ": every value is 0: no X-ray reaches the detector, every image would be dark.";
  return m;
}

double largestDistanceWeight(const World& world) {
  // Rounded to float first, as in weightByDistance, so both use the same distance.
  const double d = double(static_cast<float>(world.d0 + world.d1)), d2 = d * d;
  const double px = world.getPixelSizeX(), py = world.getPixelSizeY();
  // The pixel nearest the point of the detector facing the source.
  const auto nearest = [](double offset, double pixel, int pixels) {
    const double centre = (pixels - 1) * 0.5;
    // Solves for the index where the position is 0, then clamps it to the detector. With 101
    // pixels of size 1, an offset of 10 gives index 40 and position 0; an offset of 80 gives -30,
    // clamped to index 0 at position 30. Treating the axes separately works because the weight
    // falls as either |x| or |y| grows.
    const double index = std::clamp(std::round(centre - offset / pixel), 0.0, double(std::max(pixels - 1, 0)));
    return pixel * (index - centre) + offset;
  };
  const double x = nearest(world.detector.pos_x - world.source.pos_x, px, world.width);
  const double y = nearest(world.detector.pos_y - world.source.pos_y, py, world.height);
  return d2 / std::sqrt((d2 + y * y) * (d2 + x * x)) * (d2 / (d2 + x * x + y * y));
}

std::vector<float> buildBeamMap(const World& world) {
  std::vector<float> map(static_cast<size_t>(world.width) * world.height, 1.0f);
  const boost::filesystem::path path = beamModulationPath(world);
  if (kvr::somethingAt(path)) {
    const MemoryImagePtr image = readBeamModulation(path, world);
    map = resampleBeamModulation(*image, world.width, world.height);
  }
  // Comes after the resample because the fall-off is evaluated at detector pixels, and the
  // resample replaces the whole map.
  weightByDistance(map, world);
  return map;
}

std::vector<float> buildPsfFilter(const World& world) {
  return world.detector.mtf.getFilter(world.width, world.height, 1.0, 1.0);
}

std::vector<float> buildSourceBlurFilter(const World& world) {
  const double dimX = world.source.dim_x, dimY = world.source.dim_y;
  // Only a source without size in both directions skips the filter; with one size at 0 the filter
  // is still built and stays constant along that axis.
  if (dimX == 0.0 && dimY == 0.0) return {};
  const int width = world.width, height = world.height;
  // Dividing by 2.355 turns a Gaussian's full width at half maximum into its sigma. With d1 three
  // times d0, a spot of 2.355 units blurs the detector with a sigma of 3 units.
  const float sigmaX = static_cast<float>(world.d1 * dimX / (world.d0 * 2.355));
  const float sigmaY = static_cast<float>(world.d1 * dimY / (world.d0 * 2.355));
  const float twoPi = static_cast<float>(2.0 * M_PI);
  // A Gaussian of width sigma transforms into one of width 1 / (2 pi sigma); the fallback avoids
  // dividing by zero when there is no blur along the axis.
  const float sfx = sigmaX > 1e-20f ? 1.0f / (twoPi * sigmaX) : 1e20f;
  const float sfy = sigmaY > 1e-20f ? 1.0f / (twoPi * sigmaY) : 1e20f;
  // Frequency step of the transform: 1000 pixels of 1e-4 m give 10 cycles per metre.
  const float dfx = static_cast<float>(1.0 / (world.getPixelSizeX() * width));
  const float dfy = static_cast<float>(1.0 / (world.getPixelSizeY() * height));
  std::vector<float> filter(static_cast<size_t>(width) * height, 0.0f);
  for (int y = 0; y < height; ++y) {
    const float fy = sigmaY > 1e-10f ? static_cast<float>(fftFrequencyIndex(y, height)) * dfy : 0.0f;
    for (int x = 0; x < width; ++x) {
      const float fx = sigmaX > 1e-10f ? static_cast<float>(fftFrequencyIndex(x, width)) * dfx : 0.0f;
      // Equals 1 at zero frequency, so the blur keeps the image's mean.
      filter[static_cast<size_t>(y) * width + x] = std::exp(-(fx * fx / (2 * sfx * sfx) + fy * fy / (2 * sfy * sfy)));
    }
  }
  return filter;
}

bool isUnitFilter(const std::vector<float>& filter) {
  // The empty test is needed because all_of is true for an empty range. The comparison is exact,
  // so a filter that is off by rounding is still applied.
  return !filter.empty() && std::all_of(filter.begin(), filter.end(), [](float v) { return v == 1.0f; });
}
