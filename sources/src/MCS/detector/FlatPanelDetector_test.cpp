/*
 * Checks the flat panel on the host: which pixel and image a photon reaches, the sums over batches
 * and thread counts, the saved files and the refusals before init. Most tests share a small panel
 * whose response differs from bin to bin, so a wrong bin shows up as a wrong value. Expected
 * values are worked out from response times energy, and pixels are numbered row by row, 4 to a
 * row. Saving tests write to a temporary folder and read the files back or check whether they
 * exist.
 */
#include <boost/filesystem.hpp>
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "common/core/Device.h"
#include "common/image/ImageFileUtils.h"
#include "MCS/detector/FlatPanelDetector.h"
#include "common/testsupport/TempDir.h"

using namespace mcs;

namespace {

// 4 x 2 pixels of 1 cm centred at (0.1, -0.2) m; response k + 1 in ten bins of
// 10 keV from 10 keV.
class FlatPanelTest : public ::testing::Test {
protected:
  // The panel spans x from 0.08 to 0.12 m and y from -0.21 to -0.19 m. Size and response come
  // before init, which needs both.
  FlatPanelTest() {
    panel.nx = 4;
    panel.ny = 2;
    panel.pixelSizeX = 0.01f;
    panel.pixelSizeY = 0.01f;
    panel.offsetX = 0.1f;
    panel.offsetY = -0.2f;
    // The range is in eV while photons carry MeV: 0.06 MeV is 60000 eV, (60000 - 10000) * 10 /
    // 100000 = 5, and bin 5 holds response 6.
    panel.set_energyResponse({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 10000.0f, 110000.0f);
    panel.init();
  }

  // Takes the position in panel coordinates as they are, whereas at() below takes distances from
  // the panel centre.
  static Particle detected(float x, float y, float energy, uint8_t scatterCount = 0,
                           uint8_t status = PHOTON_DETECTED) {
    Particle p;
    p.position = glm::vec3(x, y, 0.5f);
    p.direction = glm::vec3(0, 0, 1);
    p.energy = energy;
    p.scatterCount = scatterCount;
    p.currentObject = 1;
    p.status = status;
    return p;
  }

  FlatPanelDetector panel;
};

struct BinCase {
  const char* name;
  Particle photon;
  int pixel;        // -1: dropped
  bool scatter;     // which image
  float expected;   // response x energy
};

// Each case gets a newly built panel, so its images start at zero.
class FlatPanelBinning : public FlatPanelTest, public ::testing::WithParamInterface<BinCase> {};

// Direction and current object are not set, as the binning does not read them.
Particle at(float dx, float dy, float energy, uint8_t scatterCount = 0, uint8_t status = PHOTON_DETECTED) {
  Particle p;
  p.position = glm::vec3(0.1f + dx, -0.2f + dy, 0.5f);
  p.energy = energy;
  p.scatterCount = scatterCount;
  p.status = status;
  return p;
}

}  // namespace

TEST_P(FlatPanelBinning, OnePhoton) {
  const BinCase& c = GetParam();
  panel.addParticles(&c.photon, 1);
  const std::vector<float> direct = panel.get_directImage();
  const std::vector<float> scatter = panel.get_scatterImage();
  for (int i = 0; i < 8; ++i) {
    // A dropped photon has pixel -1, which matches no index, so all 16 values must then stay zero.
    const float expectedDirect = (!c.scatter && i == c.pixel) ? c.expected : 0.0f;
    const float expectedScatter = (c.scatter && i == c.pixel) ? c.expected : 0.0f;
    EXPECT_FLOAT_EQ(direct[i], expectedDirect) << c.name << " pixel " << i;
    EXPECT_FLOAT_EQ(scatter[i], expectedScatter) << c.name << " pixel " << i;
  }
}

// At the centre, (0 + 0.02) / 0.01 = 2 gives column 2 and (0 + 0.01) / 0.01 = 1 gives row 1, hence
// pixel 6. Lower edges belong to a bin and upper ones do not: 10 keV falls in bin 0, but 110 keV
// gives index 10 of 10 and is dropped. Likewise 0.0201 m right of the centre gives column 4, and
// 0.0101 m below it row -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlatPanelBinning,
    ::testing::Values(BinCase{"centre: pixel (2, 1), 60 keV in bin 5", at(0, 0, 0.06f), 1 * 4 + 2, false, 6 * 0.06f},
                      BinCase{"left edge: column 0", at(-0.0195f, -0.005f, 0.06f), 0, false, 6 * 0.06f},
                      BinCase{"just beyond the right edge", at(0.0201f, 0, 0.06f), -1, false, 0},
                      BinCase{"below the bottom edge", at(0, -0.0101f, 0.06f), -1, false, 0},
                      BinCase{"at the lowest response energy", at(0, 0, 0.01f), 6, false, 1 * 0.01f},
                      BinCase{"at the highest response energy", at(0, 0, 0.11f), -1, false, 0},
                      BinCase{"scattered once: scatter image", at(0.005f, 0.005f, 0.03f, 1), 6, true, 3 * 0.03f},
                      BinCase{"in flight", at(0, 0, 0.06f, 0, PHOTON_IN_FLIGHT), -1, false, 0},
                      BinCase{"dead", at(0, 0, 0.06f, 0, PHOTON_DEAD), -1, false, 0}),
    [](const ::testing::TestParamInfo<BinCase>& info) { return "Case" + std::to_string(info.index); });

// Two direct photons and one scattered twice, then the first again: three direct hits and one
// scatter hit of 6 * 0.06 in pixel 6.
TEST_F(FlatPanelTest, ImagesAccumulateUntilReset) {
  const Particle photons[3] = {detected(0.1f, -0.2f, 0.06f), detected(0.1f, -0.2f, 0.06f, 2),
                               detected(0.1f, -0.2f, 0.06f)};
  panel.addParticles(photons, 3);
  panel.addParticles(photons, 1);
  EXPECT_FLOAT_EQ(panel.get_directImage()[6], 3 * 6 * 0.06f);
  EXPECT_FLOAT_EQ(panel.get_scatterImage()[6], 6 * 0.06f);
  panel.reset();
  for (float v : panel.get_directImage()) EXPECT_EQ(v, 0.0f);
  for (float v : panel.get_scatterImage()) EXPECT_EQ(v, 0.0f);
}

// Large batches on several threads: every photon counted once, and each
// pixel the sum of its photons in photon order, as one thread adds them, so
// the images are the same bits at any thread count. Expected sums counted
// photon by photon here.
TEST_F(FlatPanelTest, LargeBatchesGiveThePhotonOrderSumsOnAnyThreadCount) {
  // Enough for 59 blocks of kPhotonsPerBlock, the last one with only 608 photons, so threads
  // really share the work.
  constexpr int n = 60000;
  std::vector<Particle> photons;
  double expectedDirect[8] = {}, expectedScatter[8] = {};
  // Single-precision sums depend on the order of adding, so these are built in the same order and
  // precision as the panel's.
  float inOrder[2][8] = {};  // direct, scatter as float sums in photon order
  for (int i = 0; i < n; ++i) {
    // 7 and 8 have no common factor, so consecutive photons visit all eight pixels in turn, and
    // both images receive hits in each.
    const int pixel = (i * 7) % 8, bin = i % 10;
    const bool scattered = i % 3 == 0;
    const float energy = 0.015f + 0.01f * bin;  // inside response bin `bin`
    // Aims at pixel centres, away from rounding at the edges: pixel 5 is column 1, row 1, at
    // (-0.005, 0.005) from the centre.
    photons.push_back(at(-0.015f + 0.01f * (pixel % 4), -0.005f + 0.01f * (pixel / 4), energy, scattered ? 1 : 0));
    (scattered ? expectedScatter : expectedDirect)[pixel] += (bin + 1) * double(energy);
    inOrder[scattered ? 1 : 0][pixel] += static_cast<float>(bin + 1) * energy;
  }
  // The thread count outlives this test, so it is put back at the end.
  const int saved = omp_get_max_threads();
  for (int threads : {1, 3, 8}) {
    omp_set_num_threads(threads);
    panel.reset();
    panel.addParticles(photons.data(), n);
    panel.addParticles(photons.data(), n);  // a second batch onto the first
    const std::vector<float> direct = panel.get_directImage(), scatter = panel.get_scatterImage();
    for (int p = 0; p < 8; ++p) {
      // The double sums catch lost or repeated photons; the tolerance leaves room for
      // single-precision rounding.
      EXPECT_TRUE(std::abs(direct[p] - 2 * expectedDirect[p]) < 5e-4 * expectedDirect[p]) << "pixel " << p;
      EXPECT_TRUE(std::abs(scatter[p] - 2 * expectedScatter[p]) < 5e-4 * expectedScatter[p]) << "pixel " << p;
      // Exact equality holds because each batch is summed from zero and then added to the image as
      // one number: two equal batches give s + s, not one running sum over 120000 photons.
      EXPECT_EQ(direct[p], inOrder[0][p] + inOrder[0][p]) << threads << " threads, pixel " << p;
      EXPECT_EQ(scatter[p], inOrder[1][p] + inOrder[1][p]) << threads << " threads, pixel " << p;
    }
  }
  omp_set_num_threads(saved);
}

// The background save writes the images as they were when it was asked for,
// whatever the caller adds afterwards; the files are there after waitForSave.
TEST_F(FlatPanelTest, BackgroundSaveWritesTheImagesOfItsTime) {
  kvr::test::TempDir folder;
  panel.outputFolder = folder.path().string();
  // Lands in pixel 0 with 50 keV, so bin 4 and response 5: 0.25 MeV per photon.
  const Particle first = detected(0.085f, -0.205f, 0.05f);
  panel.addParticles(&first, 1);
  panel.saveInBackground();
  // Taken before the second photon is added, so it holds what the file should contain.
  const std::vector<float> saved = panel.get_directImage();
  panel.addParticles(&first, 1);  // after the save was asked for
  panel.waitForSave();
  const MemoryImagePtr direct = readFromTiffFile(folder.file("MCS_direct.tif"), -1, -1);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(direct->rowPtr<float>(0, i / 4)[i % 4], saved[static_cast<size_t>(i)]) << i;
  // The panel itself has both photons, 0.5 MeV, although the file has one.
  EXPECT_FLOAT_EQ(panel.get_directImage()[0], 2 * 5 * 0.05f);
}

// A save that fails (its folder does not exist) is reported by the next call,
// once; later saves work again.
TEST_F(FlatPanelTest, FailedBackgroundSaveIsReportedOnce) {
  kvr::test::TempDir folder;
  panel.outputFolder = folder.file("missing/folder");
  // The post itself succeeds; the write fails on the saver's thread and surfaces in the first
  // wait, which also clears it.
  panel.saveInBackground();
  EXPECT_ANY_THROW(panel.waitForSave());
  EXPECT_NO_THROW(panel.waitForSave());
  panel.outputFolder = folder.path().string();
  panel.saveInBackground();
  EXPECT_NO_THROW(panel.waitForSave());
  EXPECT_TRUE(boost::filesystem::exists(folder.file("MCS_total.tif")));
}

TEST_F(FlatPanelTest, ThreeTiffFilesRoundTrip) {
  // One photon for each image, in different pixels and with different energies, so swapped images,
  // rows or columns would show.
  const Particle photons[2] = {detected(0.085f, -0.205f, 0.05f), detected(0.115f, -0.195f, 0.07f, 1)};
  panel.addParticles(photons, 2);
  kvr::test::TempDir folder;
  panel.outputFolder = folder.path().string();
  panel.save();
  const MemoryImagePtr direct = readFromTiffFile(folder.file("MCS_direct.tif"), -1, -1);
  const MemoryImagePtr scatter = readFromTiffFile(folder.file("MCS_scatter.tif"), -1, -1);
  const MemoryImagePtr total = readFromTiffFile(folder.file("MCS_total.tif"), -1, -1);
  ASSERT_EQ(direct->sizeX, 4u);
  ASSERT_EQ(direct->sizeY, 2u);
  EXPECT_TRUE(std::abs(direct->pixelSizeX - 0.01) < 1e-6);
  const std::vector<float> d = panel.get_directImage(), s = panel.get_scatterImage();
  for (int i = 0; i < 8; ++i) {
    const int x = i % 4, y = i / 4;
    EXPECT_EQ(direct->rowPtr<float>(0, y)[x], d[i]);
    EXPECT_EQ(scatter->rowPtr<float>(0, y)[x], s[i]);
    // Exact, since the writer forms the total by the same single-precision addition.
    EXPECT_EQ(total->rowPtr<float>(0, y)[x], d[i] + s[i]);
  }
  EXPECT_FLOAT_EQ(d[0], 5 * 0.05f);          // (0.085, -0.205) -> column 0, row 0
  EXPECT_FLOAT_EQ(s[1 * 4 + 3], 7 * 0.07f);  // (0.115, -0.195) -> column 3, row 1
}

// Sums beyond single precision make a pixel infinite: none of the three
// images is written, and the message names the first and what made it.
TEST_F(FlatPanelTest, ImagesOfNonFinitePixelsAreNeverWritten) {
  panel.set_energyResponse({1, 2, 3, 4, 5, 6, 7, 8, 9, 1e38f}, 10000.0f, 110000.0f);
  panel.init();
  // 105 keV falls in the last bin, the one with response 1e38. Single precision ends near 3.4e38,
  // so the sum is infinite from the 33rd photon on.
  const std::vector<Particle> photons(100, detected(0.1f, -0.2f, 0.105f));  // 1.05e37 each, in pixel 6
  panel.addParticles(photons.data(), int(photons.size()));
  ASSERT_FALSE(std::isfinite(panel.get_directImage()[6]));
  kvr::test::TempDir folder;
  panel.outputFolder = folder.path().string();
  std::string said;
  try {
    panel.save();
  } catch (const std::runtime_error& e) {
    said = e.what();
  }
  EXPECT_NE(said.find("MCS_direct.tif was not written: 1 of its 8 pixels are not finite numbers"), std::string::npos)
      << said;
  // The message gives the pixel as column and row: index 6 is column 2, row 1.
  EXPECT_NE(said.find("(2, 1)"), std::string::npos) << said;
  // The scatter image is finite but must be absent too, because all three are checked before the
  // first is written.
  for (const char* name : {"MCS_direct.tif", "MCS_scatter.tif", "MCS_total.tif"})
    EXPECT_FALSE(boost::filesystem::exists(folder.file(name))) << name;
}

TEST(FlatPanelDetector, InitNeedsAResponseAndResetNeedsInit) {
  FlatPanelDetector panel;
  panel.nx = panel.ny = 2;
  EXPECT_THROW(panel.reset(), std::runtime_error);
  // The size is set, so the missing response is what makes init refuse.
  EXPECT_THROW(panel.init(), std::runtime_error);
  // Without images, binning, read-back and saving refuse instead of writing through null.
  Particle photon;
  photon.position = glm::vec3(0.0f);
  photon.energy = 0.06f;
  photon.scatterCount = 0;
  photon.status = PHOTON_DETECTED;
  EXPECT_THROW(panel.addParticles(&photon, 1), std::runtime_error);
  EXPECT_THROW(panel.get_directImage(), std::runtime_error);
  EXPECT_THROW(panel.save(), std::runtime_error);
  // A single bin from 0 to 1 MeV is enough for init.
  panel.set_energyResponse({1.0f}, 0.0f, 1e6f);
  panel.init();
  EXPECT_NO_THROW(panel.reset());
  EXPECT_EQ(panel.get_directImage(), std::vector<float>(4, 0.0f));
}

// Only meaningful without a device, since with one the allocation could succeed.
TEST(FlatPanelDetector, WithoutDeviceAGpuPanelCannotInit) {
  if (kvr::cudaDeviceCount() > 0) GTEST_SKIP() << "a device is present";
  FlatPanelDetector panel;
  panel.nx = panel.ny = 2;
  panel.useGPU = true;
  // With a response set, the exception cannot be the one for a missing curve; it has to come from
  // the device steps of init.
  panel.set_energyResponse({1.0f}, 0.0f, 1e6f);
  EXPECT_THROW(panel.init(), std::runtime_error);
}
