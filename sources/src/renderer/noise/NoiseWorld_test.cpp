// Noise::init from a World: what the model reads of the camera, the
// acquisition and the detector MTF.

#include "Noise.h"
#include "world/World.h"

#include <gtest/gtest.h>

namespace {

World cameraWorld() {
  World w;
  w.width = 64;
  w.height = 32;
  w.exposureTime = 0.25;
  w.accumulation = 3;
  w.averageAccumulation = true;
  Screen& screen = w.detector.screen;
  screen.countsPerElectron = 0.75;
  screen.darkCountOffset = 90.0;
  screen.darkElectronPerSeconds = 12.0;
  screen.readoutDeviation = 4.5;
  screen.maxCount = 16383.0;
  return w;
}

TEST(NoiseSettingsOfWorld, TakeTheCameraAndTheAcquisition) {
  const NoiseSettings s = noiseSettingsOf(cameraWorld());
  EXPECT_EQ(s.width, 64);
  EXPECT_EQ(s.height, 32);
  EXPECT_EQ(s.countsPerElectron, 0.75);
  EXPECT_EQ(s.darkCountOffset, 90.0);
  EXPECT_EQ(s.darkElectronPerSeconds, 12.0);
  EXPECT_EQ(s.readoutDeviation, 4.5);
  EXPECT_EQ(s.maxCount, 16383.0);
  EXPECT_EQ(s.exposureTime, 0.25);
  EXPECT_EQ(s.accumulation, 3);
  EXPECT_TRUE(s.averageAccumulation);
  EXPECT_FALSE(s.disableNoise);
}

TEST(NoiseSettingsOfWorld, DetectorWithoutMtfDoesNotBlur) {
  World w = cameraWorld();
  w.detector.mtf.setModel(MTF::None, {});
  Noise n;
  n.init(w, false, {});
  EXPECT_EQ(n.getPsfNoiseReduction(), 1.0f);
}

// A blurring MTF spreads the noise of a pixel: the sum of the PSF's squares
// lies strictly between 0 and 1.
TEST(NoiseSettingsOfWorld, BlurringMtfReducesTheNoise) {
  World w = cameraWorld();
  ASSERT_NE(w.detector.mtf.model, MTF::None);
  const NoiseSettings s = noiseSettingsOf(w);
  ASSERT_EQ(s.psfFilter.size(), 31u * 31u);
  Noise n;
  n.init(w, false, {});
  EXPECT_TRUE(n.psfNoiseReduction > 0.0f && n.psfNoiseReduction < 1.0f) << n.psfNoiseReduction;
  EXPECT_EQ(n.psfNoiseReduction, psfNoiseReductionOf(s.psfFilter));
  EXPECT_EQ(n.darkCurrent, float(0.25 * 12.0 * 3.0));
  EXPECT_EQ(n.maxCount, 16383.0f);
}

}  // namespace
