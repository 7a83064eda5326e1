// The Rayleigh data files shipped in the resources folder, read as the engine
// reads them and compared with xraylib directly.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "MCS/processes/Rayleigh.h"
#include "MCS/processes/RayleighData.h"
#include "MCS/processes/RayleighTestData_test.h"

using namespace mcs;

namespace {

class ShippedRayleighData : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // The loaders check sizes, order and signs of both files.
    cs = loadRayleighCrossSections(PELORIX_RESOURCES_DIR).release();
    sf = loadRayleighScatteringFunctions(PELORIX_RESOURCES_DIR).release();
  }
  static void TearDownTestSuite() {
    delete[] cs;
    delete[] sf;
  }
  static bool within(double value, double reference, double tolerance) {
    return std::abs(value - reference) < tolerance * std::abs(reference);
  }
  static inline float* cs = nullptr;
  static inline float* sf = nullptr;
};

struct ElementEnergy {
  int Z;
  float energy;  // MeV
};

class ShippedCrossSections : public ShippedRayleighData, public ::testing::WithParamInterface<ElementEnergy> {};

TEST_P(ShippedCrossSections, MatchXraylibPerAtom) {
  const auto [Z, E] = GetParam();
  const double value = Rayleigh_CSPA_Livermore(cs, E, static_cast<uint16_t>(Z));
  EXPECT_TRUE(within(value, test::xrlRayleighPerAtom(Z, E), 0.01)) << "Z " << Z << " E " << E << " " << value;
}

INSTANTIATE_TEST_SUITE_P(Cases, ShippedCrossSections,
                         ::testing::Values(ElementEnergy{1, 0.02f}, ElementEnergy{8, 0.0123f}, ElementEnergy{20, 0.06f},
                                           ElementEnergy{53, 0.0332f}, ElementEnergy{82, 0.15f},
                                           ElementEnergy{92, 0.5f}, ElementEnergy{98, 0.001f}));

TEST_F(ShippedRayleighData, FormFactorsMatchXraylibAndStartAtZ) {
  for (int Z : {1, 6, 8, 29, 82, 98}) {
    for (double q : {0.05, 0.5, 2.0}) {
      const double value = Rayleigh_SF_Livermore(sf, static_cast<float>(q * 1e8), Z);  // 1/A -> 1/cm
      EXPECT_TRUE(within(value, test::xrlFormFactor(Z, q), 0.02)) << "Z " << Z << " q " << q << " " << value;
    }
  }
  for (int Z = 1; Z <= 100; ++Z) EXPECT_EQ(Rayleigh_SF_Livermore(sf, 0.0f, Z), static_cast<float>(Z)) << Z;
}

// xraylib ends at Z = 98 and 800 keV: the files continue it by scaling and by
// the E^-2 law of coherent scattering at high energy.
TEST_F(ShippedRayleighData, ContinuationBeyondXraylib) {
  const double fermium = Rayleigh_CSPA_Livermore(cs, 0.05f, 100);
  const double californium = Rayleigh_CSPA_Livermore(cs, 0.05f, 98);
  EXPECT_TRUE(within(fermium, californium * std::pow(100.0 / 98.0, 2), 0.005));
  const double at08 = Rayleigh_CSPA_Livermore(cs, 0.8f, 8);
  const double at5 = Rayleigh_CSPA_Livermore(cs, 5.0f, 8);
  EXPECT_TRUE(within(at5 / at08, std::pow(0.8 / 5.0, 2), 0.05)) << at5 / at08;
  EXPECT_TRUE(Rayleigh_SF_Livermore(sf, 1e11f, 82) > 0.0f);  // q = 1000 1/A: positive tail
}

}  // namespace

namespace {

// The scan the bisection replaced: the first pair from the second one whose
// abscissa is >= key, else the last.
uint32_t scannedPair(const float* data, uint32_t offset, uint32_t count, float key, float scale) {
  uint32_t i = offset + 2;
  const uint32_t last = offset + 2 * count - 2;
  while (i < last && data[i] * scale < key) i += 2;
  return i;
}

// Every element of both files, keys on, between, below and above the abscissas.
TEST_F(ShippedRayleighData, BisectionFindsThePairTheScanFinds) {
  struct File {
    const float* data;
    uint32_t (*count)(int);
    uint32_t (*offset)(int);
    float scale;
  };
  const File files[2] = {{cs, [](int Z) { return static_cast<uint32_t>(Rayleigh_LV_CS_NbIntervals(Z)); },
                          [](int Z) { return static_cast<uint32_t>(Rayleigh_LV_CS_CumulIntervals(Z)); }, 1.0f},
                         {sf, [](int Z) { return static_cast<uint32_t>(Rayleigh_LV_SF_NbIntervals(Z)); },
                          [](int Z) { return static_cast<uint32_t>(Rayleigh_LV_SF_CumulIntervals(Z)); }, kSfAbscissaScale}};
  int mismatches = 0, checked = 0;
  for (const File& f : files)
    for (int Z = 1; Z <= 100; ++Z) {
      const uint32_t n = f.count(Z), o = f.offset(Z);
      if (n == 0) continue;
      std::vector<float> keys = {-1.0f, 0.0f, 3e38f};
      for (uint32_t p = 0; p < n; p += 3) {
        const float x = f.data[o + 2 * p] * f.scale;
        keys.insert(keys.end(), {x, std::nextafter(x, 0.0f), std::nextafter(x, 3e38f), x * 1.001f});
      }
      for (float key : keys) {
        ++checked;
        if (detail::bracketPair(f.data, o, n, key, f.scale) != scannedPair(f.data, o, n, key, f.scale)) ++mismatches;
      }
    }
  EXPECT_EQ(mismatches, 0) << "of " << checked;
}

}  // namespace
