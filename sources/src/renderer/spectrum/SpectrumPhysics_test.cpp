// The filter and scintillator attenuation of the shipped element tables, as the
// spectrum computes it, against xraylib's cross sections: catches a wrong
// energy-to-wavelength conversion or a unit slip (cm2/g against m2/kg). And a
// stack of filters against Beer-Lambert, filter by filter: the stack is
// computed element by element, which must give what the product of the
// filters' own transmissions gives, to the rounding of that product.

#include "world/elements/CompositeMaterial.h"
#include "world/elements/ElementConstants.h"
#include "world/elements/PeriodicTable.h"
#include "renderer/source/SourceTestFiles_test.h"
#include "Spectrum.h"
#include "world/World.h"

#include <gtest/gtest.h>
#include <xraylib.h>

#include <boost/filesystem/path.hpp>

#include <cfloat>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

class SpectrumPhysics : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    PeriodicTable& table = PeriodicTable::getInstance(false);
    table.load(PELORIX_RESOURCES_DIR);
    // Catalogue entries answer to their name and to their formula alike.
    table.loadCompositeMaterials(boost::filesystem::path(PELORIX_RESOURCES_DIR) / "elements/predefined_composite.csv",
                                 "/nonexistent/user_composite.csv");
  }

  SpectrumPhysics() {
    world.setPaths(resources.path(), resources.path());
    world.source.type = 0;
    // Away from the K edges of the filters' and the scintillator's elements
    // (iodine 33.2 keV, caesium 36.0 keV, copper 9.0 keV, zinc 9.7 keV).
    world.source.name = resources.spectrum(kvr::test::uniqueSpectrumName("physics"),
                                           "energy 0\n20000 1\n50000 1\n80000 1\n120000 1\n");
    world.detector.scintillator.formula = "CsI";
    world.detector.scintillator.density = 4510.0;
    world.detector.thickness = 0.0002;
  }

  kvr::test::ResourcesDir resources;
  World world;
};

TEST_F(SpectrumPhysics, AttenuationMatchesXraylib) {
  world.filters = {{"Al", 0.001, 2700.0}};
  Spectrum s;
  s.init(world);

  ASSERT_EQ(s.energies.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const double keV = s.energies[i] / 1000.0;
    // xraylib gives cm2/g; 0.1 turns it into m2/kg.
    const double filterExponent = CS_Total(13, keV, nullptr) * 0.1 * 2700.0 * 0.001;
    const double scintillatorExponent = CS_Total_CP("CsI", keV, nullptr) * 0.1 * 4510.0 * 0.0002;
    const double ourFilter = -std::log(double(s.filterTransmission[i]));
    const double ourScintillator = -std::log(1.0 - double(s.scintillatorAbsorption[i]));
    EXPECT_TRUE(std::fabs(ourFilter / filterExponent - 1.0) < 0.03) << keV << " keV: " << ourFilter << " vs "
                                                                   << filterExponent;
    EXPECT_TRUE(std::fabs(ourScintillator / scintillatorExponent - 1.0) < 0.03)
        << keV << " keV: " << ourScintillator << " vs " << scintillatorExponent;
  }
}

// A stack of filters: xraylib's formula for each (the catalogue's name
// "Water" given as its formula) and what the stack is meant to show.
struct FilterStack {
  const char* name;
  std::vector<Filter> filters;
  std::vector<const char*> xraylibFormulas;  // one per filter
};

void PrintTo(const FilterStack& c, std::ostream* os) { *os << c.name; }

std::vector<Filter> manyThin(const char* formula, int count, double total, double density) {
  return std::vector<Filter>(std::size_t(count), Filter{formula, total / count, density});
}

const FilterStack kStacks[] = {
    {"oneFilter", {{"Cu", 0.0002, 8960.0}}, {"Cu"}},
    {"twoHalvesOfOneMaterial", {{"Al", 0.0005, 2700.0}, {"Al", 0.0005, 2700.0}}, {"Al", "Al"}},
    {"oneMaterialAtTwoDensities", {{"Al", 0.001, 2700.0}, {"Al", 0.002, 1350.0}}, {"Al", "Al"}},
    {"materialsSharingAnElement",
     {{"Cu", 0.0001, 8960.0}, {"CuZn", 0.0001, 8500.0}, {"Zn", 0.00005, 7140.0}, {"Cu", 0.0001, 8960.0}},
     {"Cu", "CuZn", "Zn", "Cu"}},
    {"compoundsOfLightElements", {{"H2O", 0.01, 1000.0}, {"Al2O3", 0.0005, 3950.0}, {"Be", 0.002, 1850.0}},
     {"H2O", "Al2O3", "Be"}},
    {"catalogueNameAndItsFormula", {{"Water", 0.005, 1000.0}, {"H2O", 0.005, 1000.0}}, {"H2O", "H2O"}},
};

std::vector<FilterStack> stacks() {
  std::vector<FilterStack> all(std::begin(kStacks), std::end(kStacks));
  FilterStack many{"fiveThousandThinFoils", manyThin("Al", 5000, 0.002, 2700.0), {}};
  many.xraylibFormulas.assign(many.filters.size(), "Al");
  all.push_back(many);
  FilterStack mixed{"manyFoilsOfThreeMaterials", {}, {}};
  for (int k = 0; k < 3000; ++k) {
    mixed.filters.push_back(k % 3 == 0   ? Filter{"Cu", 1e-7, 8960.0}
                            : k % 3 == 1 ? Filter{"Al", 1e-6, 2700.0}
                                         : Filter{"Be", 3e-6, 1850.0});
    mixed.xraylibFormulas.push_back(k % 3 == 0 ? "Cu" : k % 3 == 1 ? "Al" : "Be");
  }
  all.push_back(mixed);
  return all;
}

class FilterStacks : public SpectrumPhysics, public ::testing::WithParamInterface<FilterStack> {
protected:
  // The spectrum of the stack, on the four energies of the source.
  Spectrum computed() {
    world.filters = GetParam().filters;
    Spectrum s;
    s.init(world);
    EXPECT_EQ(s.filterTransmission.size(), 4u);
    return s;
  }
};

TEST_P(FilterStacks, FollowBeerLambertThroughXraylib) {
  const Spectrum s = computed();
  for (std::size_t i = 0; i < s.filterTransmission.size(); ++i) {
    const double keV = s.energies[i] / 1000.0;
    double exponent = 0;
    for (std::size_t k = 0; k < world.filters.size(); ++k)
      exponent += CS_Total_CP(GetParam().xraylibFormulas[k], keV, nullptr) * 0.1 * world.filters[k].density *
                  world.filters[k].length;
    const double ours = -std::log(double(s.filterTransmission[i]));
    EXPECT_TRUE(std::fabs(ours / exponent - 1.0) < 0.03) << keV << " keV: " << ours << " vs " << exponent;
  }
}

// The transmission as each filter's own, multiplied filter by filter in
// single precision, with each material's attenuation at the sample's
// wavelength: Beer-Lambert applied one filter at a time.
float productOfFilters(const std::vector<Filter>& filters, float energy) {
  const float wavelength = float(elements::wavelengthFromEV(double(energy)));
  float transmission = 1.0f;
  for (const Filter& filter : filters) {
    const auto material = PeriodicTable::getInstance(true).getMaterialFromFormula(filter.name, "", -1.0, false);
    const double mu = material->getMassAttenuation(wavelength);
    transmission = float(std::exp(-double(float(mu * filter.density)) * filter.length) * transmission);
  }
  return transmission;
}

TEST_P(FilterStacks, GiveTheProductOfTheFiltersToItsRounding) {
  const Spectrum s = computed();
  for (std::size_t i = 0; i < s.filterTransmission.size(); ++i) {
    const float product = productOfFilters(world.filters, s.energies[i]);
    // Each product and each attenuation narrowed to single precision rounds
    // by half an epsilon: the product's own error grows with the filters
    // and with the exponent.
    const double exponent = -std::log(double(product));
    const double tolerance = (double(world.filters.size()) + exponent + 1.0) * FLT_EPSILON;
    EXPECT_TRUE(std::fabs(double(s.filterTransmission[i]) / double(product) - 1.0) <= tolerance)
        << s.energies[i] << " eV: " << s.filterTransmission[i] << " vs " << product;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, FilterStacks, ::testing::ValuesIn(stacks()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
