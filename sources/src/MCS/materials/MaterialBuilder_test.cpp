/*
 * Checks the flattened table against known atom densities and entry offsets, and checks that bad
 * input is refused without harming an earlier table. The fixture loads the periodic table for the
 * suite, while each test starts with its own empty builder. The last test exercises the element
 * and material classes directly and needs no fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "world/elements/CompositeMaterial.h"
#include "MCS/materials/MaterialBuilder.h"
#include "world/elements/PeriodicTable.h"

using namespace mcs;

namespace {

class MaterialBuilderTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    PeriodicTable& table = PeriodicTable::getInstance(false);
    if (!table.isLoaded()) table.load(PELORIX_RESOURCES_DIR);
  }

  static std::shared_ptr<CompositeMaterial> material(const std::string& formula, double density = 1000.0) {
    // A fresh material each time: the formula cache would hand back one density.
    auto composite = std::make_shared<CompositeMaterial>(false);
    // Throws because ASSERT macros work only in functions returning void.
    if (!composite->setFormula(formula)) throw std::invalid_argument("not a formula: " + formula);
    composite->setDensity(density);
    return composite;
  }

  static bool relativelyClose(double value, double reference, double tolerance) {
    // The comparison is strict, so a reference of zero can never pass; zero densities are compared
    // with EXPECT_EQ instead.
    return std::abs(value - reference) < tolerance * std::abs(reference);
  }

  MaterialBuilder builder;
};

}  // namespace

// Water at 1 g/cm3 holds 3.3428e19 molecules per mm3 (N_A / 18.015 g/mol per cm3).
TEST_F(MaterialBuilderTest, WaterAtomDensities) {
  EXPECT_EQ(builder.addMaterial(material("H2O"), 1000.0f), 0u);
  builder.buildMaterialsTable();
  const MaterialsTable& t = builder.cpuTable;
  // An assertion, since the lines below index both entries.
  ASSERT_EQ(t.nbEntries, 2u);
  EXPECT_EQ(t.Z[0], 1);
  EXPECT_EQ(t.Z[1], 8);
  EXPECT_TRUE(relativelyClose(t.atomsPerVolume[0], 6.6853e19, 2e-4)) << t.atomsPerVolume[0];
  EXPECT_TRUE(relativelyClose(t.atomsPerVolume[1], 3.3428e19, 2e-4)) << t.atomsPerVolume[1];
  // Density and molar mass cancel in the ratio, leaving the two hydrogens per oxygen, so the
  // tolerance can be tighter.
  EXPECT_TRUE(relativelyClose(t.atomsPerVolume[0] / t.atomsPerVolume[1], 2.0, 1e-5));
}

TEST_F(MaterialBuilderTest, EntriesOfSeveralMaterialsFollowEachOther) {
  builder.addMaterial(material("H2O"), 1000.0f);
  EXPECT_EQ(builder.addMaterial(material("CaCO3"), 2700.0f), 1u);
  EXPECT_EQ(builder.addMaterial(material("H2O"), 1000.0f), 2u);  // a second record, not a lookup
  builder.buildMaterialsTable();
  const MaterialsTable& t = builder.cpuTable;
  EXPECT_EQ(t.nbMaterials, 3u);
  EXPECT_EQ(t.nbEntries, 7u);
  // Water fills entries 0 and 1, CaCO3 entries 2 to 4, and the second water 5 and 6.
  EXPECT_EQ(t.firstEntry[1], 2);
  EXPECT_EQ(t.nbElements[1], 3);
  EXPECT_EQ(t.firstEntry[2], 5);
  // Exact equality holds because both records go through the same arithmetic with the same inputs.
  EXPECT_EQ(t.atomsPerVolume[5], t.atomsPerVolume[0]);
}

// Negative: the material's own density; zero is used as given.
TEST_F(MaterialBuilderTest, DensityArgument) {
  builder.addMaterial(material("H2O", 500.0), -1.0f);
  builder.addMaterial(material("H2O", 500.0), 0.0f);
  builder.addMaterial(material("H2O", 500.0), 1000.0f);
  builder.buildMaterialsTable();
  const MaterialsTable& t = builder.cpuTable;
  // Each record has two entries, so 0 and 4 are the hydrogen of the first and third: 500 against
  // 1000 kg/m^3.
  EXPECT_TRUE(relativelyClose(t.atomsPerVolume[0], 0.5 * t.atomsPerVolume[4], 1e-6));
  EXPECT_EQ(t.atomsPerVolume[2], 0.0f);
  EXPECT_EQ(t.atomsPerVolume[3], 0.0f);
}

TEST_F(MaterialBuilderTest, NoMaterialGivesAnEmptyTable) {
  builder.buildMaterialsTable();
  EXPECT_EQ(builder.cpuTable.nbMaterials, 0u);
  EXPECT_EQ(builder.cpuTable.nbEntries, 0u);
}

TEST_F(MaterialBuilderTest, MaterialWithoutNameThrowsAndKeepsTheTable) {
  builder.addMaterial(material("H2O"), 1000.0f);
  builder.buildMaterialsTable();
  // Assembled by hand to get a material with an element but no name; addMaterial accepts it and
  // only the build refuses it.
  auto nameless = std::make_shared<CompositeMaterial>(true);
  nameless->name.clear();
  nameless->addElement(std::make_shared<Element>("Fe"), 1.0);
  builder.addMaterial(nameless, 7870.0f);
  EXPECT_THROW(builder.buildMaterialsTable(), std::invalid_argument);
  // Still one material although the builder now holds two records: the failed build left the first
  // table in place.
  EXPECT_EQ(builder.cpuTable.nbMaterials, 1u);
  EXPECT_EQ(builder.cpuTable.Z[1], 8);
}

TEST_F(MaterialBuilderTest, NullMaterialIsRefused) {
  EXPECT_THROW(builder.addMaterial(nullptr, 1.0f), std::invalid_argument);
  EXPECT_TRUE(builder.materials.empty());
}

TEST_F(MaterialBuilderTest, RegisteredMaterialsCarryTheComposition) {
  builder.addMaterial(material("H2O"), 1000.0f);
  builder.buildMaterialsTable();
  ASSERT_EQ(builder.registeredMaterials.size(), 1u);
  const MonteCarloMaterial& water = *builder.registeredMaterials[0];
  EXPECT_TRUE(water.isComplete());
  EXPECT_TRUE(std::abs(water.massFractionSum() - 1.0) < 1e-6);
  // The symbol has travelled from the composite's element name through the record to the layer.
  EXPECT_EQ(water.components()[1].first->symbol, "O");
  // The density passed through a float in the record, hence a tolerance rather than equality.
  EXPECT_TRUE(relativelyClose(water.density(), 1000.0 * kKilogram / kCubicMetre, 1e-6));
}

TEST(MaterialLayer, RefusesWhatIsNotAMaterial) {
  // 0 and 101 lie just outside the accepted range at either end.
  EXPECT_THROW(MaterialElement("Elt", "Xx", 0, 1.0), std::invalid_argument);
  EXPECT_THROW(MaterialElement("Elt", "Xx", 101, 1.0), std::invalid_argument);
  EXPECT_THROW(MaterialElement("Elt", "H", 1, 0.0), std::invalid_argument);
  EXPECT_THROW(MonteCarloMaterial("m", -1.0, 1), std::invalid_argument);
  MonteCarloMaterial one("m", 1.0, 1);
  auto hydrogen = std::make_shared<MaterialElement>("Elt", "H", 1, 1.0);
  EXPECT_THROW(one.addElement(hydrogen, 1.5), std::invalid_argument);
  EXPECT_THROW(one.addElement(nullptr, 1.0), std::invalid_argument);
  // This succeeds only because the two refused calls above did not use up the single slot.
  one.addElement(hydrogen, 1.0);
  // A fraction of 0 is valid in itself, so the throw comes from the material being full.
  EXPECT_THROW(one.addElement(hydrogen, 0.0), std::invalid_argument);
}
