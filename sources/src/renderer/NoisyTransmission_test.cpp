// Photon statistics seen through a whole CPU render: at a low dose, under one
// X-ray per pixel and image, the flat- and dark-corrected transmission of an
// aluminium slab is the noise-free one within its statistical error, and the
// noise-free one is Beer-Lambert with xraylib's attenuation; and the open-beam
// images have the mean and the noise that the model reports, detector blur
// included, at a low and a high dose.

#include "Renderer.h"

#include "RenderNames.h"
#include "RendererTestSupport_test.h"
#include "common/testsupport/TempDir.h"
#include "renderer/noise/Noise.h"
#include "renderer/spectrum/Spectrum.h"

#include <gtest/gtest.h>
#include <xraylib.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

namespace {

using namespace render::test;

constexpr int side = 128;
constexpr double energy = 30000.0;  // eV
constexpr double thickness = 1.5e-3;  // m, along the beam

double meanOf(const std::vector<float>& v) { return std::accumulate(v.begin(), v.end(), 0.0) / v.size(); }

// Mean of the images of one series, pixel by pixel pooled.
double seriesMean(const kvr::test::TempDir& out, const std::string& seriesPrefix, int count) {
  double sum = 0.0;
  for (int i = 0; i < count; ++i) sum += meanOf(readImage(out.file(seriesImageName(seriesPrefix, i, "tif"))));
  return sum / count;
}

class NoisySlab : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { loadElements(); }
  void SetUp() override {
    // Parallel beam, a slab wider than the field: every ray crosses the same
    // thickness, at 0 and at 180 degrees alike.
    world = lineSourceWorld(side, false, project.path().string());
    useLineSource(world, energy, project.path().string());
    const float halfThickness = static_cast<float>(thickness * 1e3 / 2.0);  // mm, the meshes' unit
    SampleComponent slab =
        raster::test::makeComponent(raster::test::makeBox({-8.f, -8.f, -halfThickness}, {8.f, 8.f, halfThickness}),
                                    2700.0);
    slab.objectSample.setMaterialFormula("Al");
    world.sampleComponents.push_back(slab);
    world.n = 2;
    world.angleRange = 360.0;
    world.Nrefs = 4;
    world.Ndarks = 4;
    world.detector.screen.darkCountOffset = 100.0;
  }

  // Sets the exposure so that an open-beam pixel detects `xrays` X-rays, and
  // the camera's gain so that one X-ray gives 20 counts: single X-rays stand
  // well clear of the whole-count steps.
  void setDose(double xrays) {
    Spectrum spectrum;
    spectrum.init(world);
    world.exposureTime *= xrays / spectrum.components.at(0).detectedFlux;
    world.detector.screen.countsPerElectron = 20.0 / spectrum.components.at(0).efficiency;
  }

  // (proj - dark) / (flat - dark) over the whole images.
  double correctedTransmission() {
    Renderer renderer(world);
    renderer.render(out.path().string() + "/");
    const double dark = seriesMean(out, darkSeriesPrefix(""), world.Ndarks);
    return (seriesMean(out, projectionSeriesPrefix(""), world.n) - dark) /
           (seriesMean(out, referenceSeriesPrefix(""), world.Nrefs) - dark);
  }

  kvr::test::TempDir project, out;
  World world;
};

TEST_F(NoisySlab, CorrectedTransmissionAtLowDoseIsTheNoiseFreeOne) {
  const double beerLambert = std::exp(-CS_Total_CP("Al", energy / 1000.0, nullptr) * 0.1 * 2700.0 * thickness);
  const double noiseFree = correctedTransmission();
  ASSERT_TRUE(std::abs(noiseFree / beerLambert - 1.0) < 0.02) << noiseFree << " vs " << beerLambert;

  const double xrays = 0.4;
  setDose(xrays);
  world.disableNoise = false;
  const double noisy = correctedTransmission();
  // Relative standard error of the ratio, bounded by giving every image the
  // open-beam noise of the model (photons, electrons, dark current, readout).
  Spectrum spectrum;
  spectrum.init(world);
  Noise model;
  model.init(world, false, spectrum.components);
  const double pixels = double(side) * side, t = noiseFree;
  const double relativeError = model.countsNoise / model.counts *
                               std::sqrt(1.0 / (world.n * pixels * t * t) + 1.0 / (world.Nrefs * pixels) +
                                         (1.0 + 1.0 / t) * (1.0 + 1.0 / t) / (world.Ndarks * pixels));
  EXPECT_TRUE(std::abs(noisy / noiseFree - 1.0) < 5.0 * relativeError)
      << noisy << " vs " << noiseFree << " (relative error " << relativeError << ")";
}

// Reference images blurred by a Gaussian PSF of 2 pixels: mean and variance
// against the model's figures (the blur lowers the X-ray noise by the PSF's
// sum of squares). The blur correlates neighbouring pixels, so the variance's
// tolerance allows for about ten times fewer independent samples.
class NoisyReference : public NoisySlab, public ::testing::WithParamInterface<double> {};

TEST_P(NoisyReference, HasTheReportedMeanAndNoise) {
  world.sampleComponents.clear();
  world.detector.mtf.model = MTF::Gaussian;
  world.detector.mtf.param = {2.0};
  world.detector.mtf.update();
  world.detector.screen.readoutDeviation = 3.0;
  setDose(GetParam());
  world.detector.screen.darkElectronPerSeconds = 20.0 / world.exposureTime;  // 20 dark electrons an image
  world.disableNoise = false;
  world.Ndarks = 1;
  Renderer renderer(world);
  renderer.render(out.path().string() + "/");

  Spectrum spectrum;
  spectrum.init(world);
  Noise model;
  model.init(world, false, spectrum.components);
  ASSERT_LT(model.psfNoiseReduction, 0.2f);
  std::vector<float> values;
  for (int i = 0; i < world.Nrefs; ++i) {
    const std::vector<float> v = readImage(out.file(seriesImageName(referenceSeriesPrefix(""), i, "tif")));
    values.insert(values.end(), v.begin(), v.end());
  }
  const double n = double(values.size()), mean = meanOf(values);
  double variance = 0.0;
  for (float v : values) variance += (v - mean) * (v - mean);
  variance /= n;
  const double expectedMean = model.counts + model.darkOffset + model.darkCurrent * model.countsPerElectron;
  // Rounding to whole counts adds the variance of a uniform error, 1/12.
  const double expectedVariance = double(model.countsNoise) * model.countsNoise + 1.0 / 12.0;
  EXPECT_TRUE(std::abs(mean - expectedMean) < 5.0 * std::sqrt(10.0 * expectedVariance / n) + 1e-5 * expectedMean)
      << mean << " vs " << expectedMean;
  EXPECT_TRUE(std::abs(variance / expectedVariance - 1.0) < 0.06) << variance << " vs " << expectedVariance;
}

INSTANTIATE_TEST_SUITE_P(XraysPerPixel, NoisyReference, ::testing::Values(0.5, 1e4));

}  // namespace
