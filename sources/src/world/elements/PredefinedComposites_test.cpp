// The built-in composite materials generated from xraylib's NIST compound list.

#include "CompositeMaterial.h"
#include "ElementConstants.h"
#include "MaterialTestSupport_test.h"

#include <gtest/gtest.h>
#include <xraylib.h>

#include <cmath>

namespace {

// The static SetUpTestSuite here hides the base's, so it calls that one itself and then adds the
// composites once for the whole suite. The tests only look materials up, so they can share the
// result.
class PredefinedComposites : public elements::test::LoadedTable {
protected:
  static void SetUpTestSuite() {
    LoadedTable::SetUpTestSuite();
    // getInstance(true) throws while the element tables are not loaded, so the base's set-up has
    // to come first.
    PeriodicTable::getInstance(true).loadCompositeFile(
        std::string(PELORIX_RESOURCES_DIR) + "/elements/predefined_composite.csv", false);
  }
};

TEST_F(PredefinedComposites, CommonMaterialsAreFoundByName) {
  for (const char* name : {"Water", "Bone", "Soft Tissue", "PMMA", "Aluminium Oxide", "Air", "Cesium Iodide",
                           "1,2-Dichlorobenzene", "Polymethyl Methacrylate (Lucite, Perspex)"}) {
    ASSERT_TRUE(table.isCompositeMaterial(name)) << name;
    EXPECT_TRUE(table.getCompositeMaterial(name)->isValid()) << name;
  }
  // The names misspelt in the NIST list are listed as they are spelt.
  EXPECT_FALSE(table.isCompositeMaterial("1,2-Ddihlorobenzene"));
  EXPECT_FALSE(table.isCompositeMaterial("Polymethyl Methacralate (Lucite, Perspex)"));
  const auto water = table.getCompositeMaterial("Water");
  EXPECT_EQ(water->name, "H2O");
  EXPECT_EQ(water->getDensity(), 1000.0);
  // From m2/kg to cm2/g is a factor of 10: 0.081 m2/kg becomes the 0.81 cm2/g expected of water at
  // 20 keV.
  const double mu = water->getMassAttenuation(elements::wavelengthFromKeV(20)) * 10.0;
  EXPECT_TRUE(std::abs(mu / 0.810 - 1) < 0.01) << mu;
}

// The formulas written for the mass fractions give those fractions back.
TEST_F(PredefinedComposites, FormulasReproduceTheNistMassFractions) {
  char** names = GetCompoundDataNISTList(nullptr, nullptr);
  int compared = 0;
  for (char** name = names; *name; ++name) {
    struct compoundDataNIST* nist = GetCompoundDataNISTByName(*name, nullptr);
    // The lookup gives null for a list name the table does not have, and such names are skipped;
    // the count checked at the end keeps the test from passing with hardly anything compared.
    const auto material = table.getCompositeMaterial(*name);
    if (material) {
      ++compared;
      EXPECT_TRUE(std::abs(material->getDensity() - 1000.0 * nist->density) < 1e-6 * material->getDensity());
      std::map<int, double> fractions;
      // Summands are keyed by atomic number, and operator[] below gives 0 for an element the
      // material lacks, so a missing element shows up as a difference.
      for (const auto& [element, fraction] : material->getComposition()) fractions[element->getAtomicNumber()] = fraction;
      for (int i = 0; i < nist->nElements; ++i)
        EXPECT_TRUE(std::abs(fractions[nist->Elements[i]] - nist->massFractions[i]) < 2e-3)
            << *name << " Z=" << nist->Elements[i] << " " << fractions[nist->Elements[i]] << " vs "
            << nist->massFractions[i];
    }
    // xraylib hands over ownership of the record, of each name and of the array, so each is
    // released separately, the array last because the loop still walks it.
    FreeCompoundDataNIST(nist);
    xrlFree(*name);
  }
  xrlFree(names);
  EXPECT_GT(compared, 170);
}

}  // namespace
