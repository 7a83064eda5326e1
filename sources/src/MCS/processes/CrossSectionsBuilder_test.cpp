/*
 * Checks the tables that CrossSectionsBuilder fills on the host against the model functions behind
 * them and against xraylib references, then the refusal of bad Rayleigh files and the copy to the
 * GPU. The fixture writes one set of data files for its whole suite, and a test builds into its
 * own builder before reading hostTable. Values are addressed as row * nbBins + bin, a row being a
 * material or an element number. Tests outside the fixture make their own builders and folders,
 * for instance to damage the files.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "common/core/Device.h"
#include "MCS/processes/Compton.h"
#include "MCS/processes/CrossSectionsBuilder.h"
#include "MCS/processes/Rayleigh.h"
#include "MCS/processes/RayleighData.h"
#include "MCS/processes/RayleighTestData_test.h"
#include "common/testsupport/TempDir.h"

using namespace mcs;

namespace {

// Water (H, O) and lead, atoms per mm3.
struct TwoMaterials {
  // Material 0 owns entries 0 and 1 of Z and density, material 1 owns entry 2. Hydrogen has twice
  // the density of oxygen, as in H2O.
  std::vector<uint16_t> nbElements{2, 1}, first{0, 2}, Z{1, 8, 82};
  std::vector<float> density{6.6853e19f, 3.3428e19f, 3.3e19f};
  // Holds pointers into the vectors above, so it must stay declared after them; a copy of this
  // struct would still point into the original's buffers.
  MaterialsTable table{2, 3, nbElements.data(), first.data(), Z.data(), density.data()};
};

class CrossSectionsBuilderTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // Written once and shared, which holds as long as no test of this fixture changes the files.
    folder_ = std::make_unique<kvr::test::TempDir>();
    test::writeRayleighFiles(folder_->path().string(), test::xraylibRayleighArrays());
  }
  static void TearDownTestSuite() { folder_.reset(); }

  std::string dataFolder() const { return folder_->path().string(); }
  GlobalSimulationParameters params(bool compton, bool photo, bool rayleigh) {
    flags_[0] = compton;
    flags_[1] = photo;
    flags_[2] = rayleigh;
    GlobalSimulationParameters p;
    // Refers to flags_ of the fixture: a second call to params() also changes the flags seen
    // through an earlier result.
    p.processFlags = flags_;
    p.nbBins = 200;
    p.minEnergy = 0.001f;
    p.maxEnergy = 0.5f;
    return p;
  }

  TwoMaterials materials_;
  CrossSectionsBuilder builder_;
  uint8_t flags_[3] = {0, 0, 0};
  static std::unique_ptr<kvr::test::TempDir> folder_;
};
std::unique_ptr<kvr::test::TempDir> CrossSectionsBuilderTest::folder_;

// The comparison is exact, and a NaN differs from zero, so a row holding one counts as filled.
bool allZero(const float* values, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (values[i] != 0.0f) return false;
  return true;
}

}  // namespace

TEST_F(CrossSectionsBuilderTest, LogarithmicEnergyGrid) {
  builder_.build(materials_.table, params(true, false, false), dataFolder());
  const PhotonCrossSectionTable& t = builder_.hostTable;
  EXPECT_EQ(t.energyGrid[0], 0.001f);
  EXPECT_TRUE(std::abs(t.energyGrid[199] - 0.5f) < 1e-6f);
  // 200 points make 199 equal steps in the logarithm over 0.5 / 0.001 = 500, so neighbours differ
  // by a factor of about 1.0317.
  const double ratio = std::pow(500.0, 1.0 / 199);
  for (int k = 1; k < 200; ++k) EXPECT_TRUE(std::abs(t.energyGrid[k] / t.energyGrid[k - 1] - ratio) < 1e-5);
}

TEST_F(CrossSectionsBuilderTest, DisabledProcessesStayZeroAndRayleighFilesAreNotOpened) {
  // The folder does not exist, so any attempt to open a Rayleigh file would make the build throw.
  builder_.build(materials_.table, params(true, false, false), "/no/such/folder");
  const PhotonCrossSectionTable& t = builder_.hostTable;
  EXPECT_EQ(t.nbMaterials, 2u);
  EXPECT_TRUE(allZero(t.photoelectric, 400));
  EXPECT_TRUE(allZero(t.rayleigh, 400));
  EXPECT_TRUE(allZero(t.rayleighSF, 101 * 200));
  EXPECT_TRUE(allZero(t.rayleighAtom, 101 * 200));
  EXPECT_EQ(t.rayleighSFData, nullptr);
  // Row 1 starts at 200, so this is lead at grid point 50. Equality is exact because the entry is
  // the model's own value at that grid energy.
  EXPECT_EQ(t.compton[200 + 50], Compton_CS_standard(materials_.table, 1, t.energyGrid[50]));
}

TEST_F(CrossSectionsBuilderTest, RayleighRowsOnlyForElementsInUse) {
  builder_.build(materials_.table, params(false, true, true), dataFolder());
  const PhotonCrossSectionTable& t = builder_.hostTable;
  EXPECT_TRUE(allZero(t.compton, 400));
  for (int Z = 0; Z <= 100; ++Z) {
    const bool used = Z == 1 || Z == 8 || Z == 82;
    // A used row needs just one non-zero value to pass; an unused one must be zero throughout.
    EXPECT_EQ(!allZero(t.rayleighAtom + Z * 200, 200), used) << Z;
  }
  const float E = t.energyGrid[120];
  EXPECT_EQ(t.rayleighAtom[82 * 200 + 120], Rayleigh_CSPA_Livermore(test::xraylibRayleighArrays().cs.data(), E, 82));
  // Lead is the only element of material 1, so its macroscopic value is a single product of
  // density and cross section per atom. The 1 % margin covers the difference between interpolated
  // data and xraylib.
  const double lead = 3.3e19 * test::xrlRayleighPerAtom(82, E);
  EXPECT_TRUE(std::abs(t.rayleigh[200 + 120] - lead) < 0.01 * lead);
  ASSERT_NE(t.rayleighSFData, nullptr);
}

// Each element of a compound is chosen with probability proportional to its
// atom density times its cross section per atom (here from xraylib).
TEST_F(CrossSectionsBuilderTest, RayleighElementChoiceInACompound) {
  builder_.build(materials_.table, params(false, false, true), dataFolder());
  const PhotonCrossSectionTable& t = builder_.hostTable;
  const uint32_t bin = 100;
  const float E = t.energyGrid[bin];
  const double h = 6.6853e19 * test::xrlRayleighPerAtom(1, E), o = 3.3428e19 * test::xrlRayleighPerAtom(8, E);
  const double expected = o / (h + o);
  KissState state = kissStateFromSeed(11);
  const int n = 100000;
  int oxygen = 0;
  // Entry 0 is hydrogen and entry 1 oxygen. E is the energy of grid point bin itself, so the total
  // interpolated for the draw and the per-element values summed against it belong to the same
  // point.
  for (int i = 0; i < n; ++i) oxygen += detail::rayleighElementEntry(state, materials_.table, t, bin, 0, E) == 1;
  const double fraction = double(oxygen) / n;
  const double sigma = std::sqrt(expected * (1 - expected) / n);
  // Four standard deviations allow for the sampling, at most 0.0063 with 100000 draws, and the
  // extra 1 % for tabulated values that differ slightly from xraylib.
  EXPECT_TRUE(std::abs(fraction - expected) < 4 * sigma + 0.01 * expected) << fraction << " vs " << expected;
}

TEST_F(CrossSectionsBuilderTest, TableLookUpInterpolatesWithinTheBin) {
  builder_.build(materials_.table, params(true, true, false), dataFolder());
  const PhotonCrossSectionTable& t = builder_.hostTable;
  // The geometric mean lies midway between the two points on a logarithmic scale, about 0.00354
  // MeV between 0.00349 and 0.00360.
  const float E = std::sqrt(t.energyGrid[40] * t.energyGrid[41]);
  // The bin passed is the upper point of the pair, since the look-up also reads bin - 1; bin 0
  // would read before the arrays.
  const float value = get_CS_from_table(t.energyGrid, t.photoelectric, E, 41, 1, t.nbBins);
  EXPECT_TRUE(value > t.photoelectric[200 + 41] && value < t.photoelectric[200 + 40]);
  EXPECT_EQ(get_CS_from_table(t.energyGrid, t.compton, t.energyGrid[41], 41, 0, t.nbBins), t.compton[41]);
  EXPECT_EQ(get_CS_from_table(t.energyGrid, t.compton, 1.0f, 199, 0, t.nbBins), t.compton[199]);  // clamped
}

TEST_F(CrossSectionsBuilderTest, RayleighDataFileOfElement92) {
  // Index 185612 is the value of Rayleigh_LV_CS_CumulIntervals(92), written out so that the file
  // layout is checked independently of the index table.
  const std::unique_ptr<float[]> data = loadRayleighCrossSections(dataFolder());
  EXPECT_EQ(data[185612], test::xraylibRayleighArrays().cs[185612]);
  EXPECT_TRUE(std::abs(data[185612] - 1e-4f) < 1e-9f);  // element 92's first energy
}

TEST(RayleighDataFiles, MissingOrShortFilesAreRefusedWithTheirName) {
  kvr::test::TempDir folder;
  const std::string root = folder.path().string();
  try {
    // The folder is still empty here. A missing file gives a runtime_error, while a file with
    // wrong content gives an invalid_argument, which is not derived from it.
    loadRayleighCrossSections(root);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("elements/Rayleigh/cs"), std::string::npos) << e.what();
  }
  test::RayleighArrays shortData = test::xraylibRayleighArrays();
  // One float less leaves 28823 * 4 = 115292 bytes instead of 28824 * 4 = 115296.
  shortData.sf.pop_back();
  test::writeRayleighFiles(root, shortData);
  try {
    loadRayleighScatteringFunctions(root);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("115292 bytes, expected 115296"), std::string::npos) << e.what();
  }
  GlobalSimulationParameters p;
  uint8_t flags[3] = {0, 0, 1};
  p.processFlags = flags;
  CrossSectionsBuilder builder;
  TwoMaterials materials;
  // The cross-section file is complete, so the short scattering-function file alone must stop the
  // build, before hostTable is touched.
  EXPECT_THROW(builder.build(materials.table, p, root), std::invalid_argument);
  EXPECT_EQ(builder.hostTable.nbBins, 0u);  // nothing built
}

TEST(CrossSectionsBuilderCopy, RefusedBeforeABuild) {
  CrossSectionsBuilder builder;
  try {
    builder.copy_cs_table_cpu2gpu();
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Copy CS table to gpu, table size is set to zero?!");
  }
}

TEST(CrossSectionsBuilderCopy, WithoutDeviceTheCopyFails) {
  if (kvr::cudaDeviceCount() > 0) GTEST_SKIP() << "a device is present";
  CrossSectionsBuilder builder;
  TwoMaterials materials;
  GlobalSimulationParameters p;
  p.nbBins = 10;
  // With the host table built, the exception below cannot be the refusal of an empty table, which
  // has the same type.
  builder.build(materials.table, p, "");
  EXPECT_THROW(builder.copy_cs_table_cpu2gpu(), std::runtime_error);
  EXPECT_EQ(builder.deviceTable.energyGrid, nullptr);
}

TEST(RayleighDataFiles, DisorderedOrNegativeContentIsRefused) {
  kvr::test::TempDir folder;
  const std::string root = folder.path().string();
  test::RayleighArrays bad = test::xraylibRayleighArrays();
  const uint32_t lead = Rayleigh_LV_SF_CumulIntervals(82);
  // Abscissas sit at even offsets, so these belong to pairs 2 and 3, counted from 0. After the
  // swap pair 3 is the first one smaller than its predecessor; the bisection in bracketPair relies
  // on ascending order.
  std::swap(bad.sf[lead + 4], bad.sf[lead + 6]);  // two abscissas of lead swapped
  // Offset 7 = 2 * 3 + 1 is the cross section of pair 3, not its energy.
  bad.cs[Rayleigh_LV_CS_CumulIntervals(26) + 7] = -1.0f;
  test::writeRayleighFiles(root, bad);
  try {
    loadRayleighScatteringFunctions(root);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("out of order for element 82 at pair 3"), std::string::npos) << e.what();
  }
  try {
    loadRayleighCrossSections(root);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("negative or non-finite value for element 26 at pair 3"), std::string::npos)
        << e.what();
  }
}

TEST_F(CrossSectionsBuilderTest, PrintListsEveryTable) {
  GlobalSimulationParameters p = params(true, false, false);
  p.nbBins = 3;
  builder_.build(materials_.table, p, dataFolder());
  testing::internal::CaptureStdout();
  builder_.print();
  const std::string text = testing::internal::GetCapturedStdout();
  // Searching backwards from position 0 can match only at the very start, so this tests the
  // prefix.
  EXPECT_EQ(text.rfind("::::::::::::::::::::::::::::::::::::::::::::\n::::::::::::::::: Gamma", 0), 0u);
  // Disabled processes are still printed, as zeros. The Compton value is left out of the expected
  // text, and each part is searched separately, so their order is not checked.
  for (const char* part : {"==== Compton Standard CS ====\n\n## Material 0\nE 1.000000e-03 CS ",
                           "==== Photoelectric Standard CS ====\n## Material 0\n", "## Material 1\n",
                           "==== Rayleigh Livermore SF ====\n## Z 0\nE 1.000000e-03 SF 0.000000e+00 CS 0.000000e+00\n",
                           "## Z 100\n"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
}
