/*
 * Checks how an ObjectSample takes, shares, drops and follows materials, and how its density moves
 * with them or stays. Most cases use the LoadedTable fixture, since setMaterialFormula asks the
 * periodic table for its material. Optical constants are compared with xraylib, and the project
 * JSON is used to show that a material travels as its name. The last part edits a catalogue entry
 * and checks which bodies change over, first one by one and then through components and their
 * sub-components.
 */
#include "ObjectSample.h"
#include "SampleComponent.h"

#include "world/elements/CompositeMaterial.h"
#include "world/elements/MaterialTestSupport_test.h"

#include <QJsonObject>

#include <gtest/gtest.h>
#include <xraylib.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Wavelength in metres from photon energy, lambda = h c / E, with the energy turned from eV into
// joules. 15000 eV gives about 8.27e-11 m.
double wavelengthOfEv(double eV) { return 1.9864456832693028e-25 / (eV * 1.60217657e-19); }

class ObjectMaterial : public elements::test::LoadedTable {};

TEST_F(ObjectMaterial, FormulaMaterialIsSharedAndLeavesTheDensity) {
  ObjectSample first, second;
  first.density = 1000.0;
  EXPECT_TRUE(first.setMaterialFormula("H2O"));
  EXPECT_TRUE(second.setMaterialFormula("H2O"));
  // Pointers are compared, not contents: the table hands the same material to both objects.
  EXPECT_EQ(first.material, second.material);
  // setMaterialFormula leaves density alone, unlike setMaterial, so the preset 1000 remains.
  EXPECT_EQ(first.density, 1000.0);
  EXPECT_EQ(first.getMaterialName(), "H2O");
  EXPECT_TRUE(first.isMaterialBuiltIn());
  EXPECT_FALSE(first.isMaterialUserDefined());
  const ObjectSample copy = first;
  EXPECT_EQ(copy.getMaterial(), first.getMaterial());
}

// The object holds a material even after a failed formula, so hasMaterial alone does not mean that
// the material is valid.
TEST_F(ObjectMaterial, BadFormulaIsHeldButReportedInvalid) {
  ObjectSample object;
  EXPECT_FALSE(object.setMaterialFormula("Qq2"));
  ASSERT_TRUE(object.hasMaterial());
  EXPECT_FALSE(object.material->isValid());
}

TEST_F(ObjectMaterial, SetMaterialTakesItsDensityAndResetDropsBoth) {
  ObjectSample object;
  EXPECT_EQ(object.getMaterialName(), "");
  EXPECT_EQ(object.getMaterialFriendlyName(), "");
  EXPECT_FALSE(object.isMaterialBuiltIn());
  // The flag makes this a user definition, which isMaterialUserDefined reports further down.
  auto material = std::make_shared<CompositeMaterial>(true);
  ASSERT_TRUE(material->setFormula("SiO2"));
  material->setDensity(2200.0);
  material->friendlyName = "Glass";
  object.setMaterial(material);
  EXPECT_EQ(object.density, 2200.0);
  EXPECT_EQ(object.getMaterialFriendlyName(), "Glass");
  EXPECT_TRUE(object.isMaterialUserDefined());
  object.resetMaterial();
  EXPECT_FALSE(object.hasMaterial());
  // resetMaterial clears the density too; the 2200 taken from the glass must not outlive it.
  EXPECT_EQ(object.density, 0.0);
}

TEST(ObjectWithoutMaterial, OpticalQueriesAndEmptyMaterialAreRefused) {
  ObjectSample object;
  // A density is set so that the missing material is the only reason for the getters to throw.
  object.density = 1000.0;
  EXPECT_THROW(object.getAttenuation(1e-10), std::runtime_error);
  EXPECT_THROW(object.getDelta(1e-10), std::runtime_error);
  EXPECT_THROW(object.getBeta(1e-10), std::runtime_error);
  EXPECT_THROW(object.setMaterial(nullptr), std::invalid_argument);
  // The refused setMaterial must not have changed the density on its way out.
  EXPECT_EQ(object.density, 1000.0);
}

TEST_F(ObjectMaterial, OpticalConstantsOfWaterMatchXraylib) {
  ObjectSample object;
  object.setMaterialFormula("H2O");
  // The formula sets no density and a new object has 0, which would make all three constants zero.
  object.setDensity(1000.0);
  // Our tables come from FFAST and XCOM, xraylib's from its own compilations:
  // a few per cent apart, more for the small photo-absorption of water.
  for (double keV : {15.0, 30.0, 60.0}) {
    const double lambda = wavelengthOfEv(keV * 1000.0);
    // cm2/g -> m2/kg is 0.1; times kg/m3 gives 1/m.
    const double mu = CS_Total_CP("H2O", keV, nullptr) * 0.1 * 1000.0;
    // xraylib takes the density in g/cm3, so 1.0 here is the same water as the 1000 kg/m3 above.
    // Delta is what the real part of the index lacks to 1.
    const double delta = 1.0 - Refractive_Index_Re("H2O", keV, 1.0, nullptr);
    // The absorption index counts photo-absorption only: beta = mu_photo lambda / (4 pi).
    const double beta = CS_Photo_CP("H2O", keV, nullptr) * 0.1 * 1000.0 * lambda / (4.0 * M_PI);
    // The ratio to the reference is tested, so the tolerance is relative and fits all three
    // energies although the constants change strongly between them.
    EXPECT_TRUE(std::abs(object.getAttenuation(lambda) / mu - 1.0) < 0.05) << keV;
    EXPECT_TRUE(std::abs(object.getDelta(lambda) / delta - 1.0) < 0.05) << keV;
    EXPECT_TRUE(std::abs(object.getBeta(lambda) / beta - 1.0) < 0.1) << keV;
  }
}

TEST_F(ObjectMaterial, MaterialTravelsByNameThroughTheProjectObject) {
  ObjectSample object;
  object.setMaterialFormula("CaCO3");
  object.density = 2710.0;
  QJsonObject json;
  object.write(json);
  EXPECT_EQ(json["material"].toString(), "CaCO3");
  ObjectSample read;
  // Starts from another material, so that read has to replace it and not merely fill an empty
  // place.
  read.setMaterialFormula("H2O");
  read.read(json);
  // Only the name was stored; looking it up in the table again gives back the shared material.
  EXPECT_EQ(read.material, object.material);
  // The density comes from its own JSON key, as the formula does not bring one.
  EXPECT_EQ(read.density, 2710.0);
  json.remove("material");
  read.read(json);
  // Without the key, read drops the material it held before instead of keeping it.
  EXPECT_FALSE(read.hasMaterial());
}

TEST_F(ObjectMaterial, HashFollowsTheMaterial) {
  ObjectSample water, lime;
  water.setMaterialFormula("H2O");
  lime.setMaterialFormula("CaCO3");
  // With the same uuid in both, the identity cannot be what makes the hashes differ.
  lime.uuid = water.uuid;
  EXPECT_NE(water.hash(), lime.hash());
  lime.setMaterialFormula("H2O");
  EXPECT_EQ(water.hash(), lime.hash());
}

// --- Following an edited catalogue entry ----------------------------------------------

std::shared_ptr<CompositeMaterial> entryMaterial(const char* friendlyName, const char* formula, double density,
                                                 bool user = true) {
  auto material = std::make_shared<CompositeMaterial>(user);
  material->setFormula(formula);
  material->setDensity(density);
  material->friendlyName = friendlyName;
  return material;
}

// The entry "Resin" was H8C5O2 at 1190 kg/m3 and is now H2O at 2000 kg/m3.
struct FollowCase {
  const char* name;
  std::function<void(ObjectSample&, const std::shared_ptr<CompositeMaterial>& old)> give;
  // Expected result of followCatalogueEntry, which also decides whether the material is swapped.
  bool follows;
  double density;  // kg/m3 afterwards
};

// The rows change one condition at a time: which material object is held, its friendly name, its
// user flag and the density of the body. A separate copy of the earlier entry still follows,
// because names are compared and not pointers.
const std::vector<FollowCase> kFollowCases{
    {"earlier entry material", [](ObjectSample& o, const auto& old) { o.setMaterial(old); }, true, 2000},
    {"earlier material of its own density",
     [](ObjectSample& o, const auto& old) {
       o.setMaterial(old);
       // No longer the entry's 1190, so the body takes the new material but keeps its own density.
       o.density = 1500;
     },
     true, 1500},
    {"another copy of the earlier entry",
     [](ObjectSample& o, const auto&) { o.setMaterial(entryMaterial("Resin", "H8C5O2", 1190)); }, true, 2000},
    {"built-in material of that name",
     [](ObjectSample& o, const auto&) { o.setMaterial(entryMaterial("Resin", "CH2", 900, false)); }, false, 900},
    {"another entry", [](ObjectSample& o, const auto&) { o.setMaterial(entryMaterial("Glass", "SiO2", 2200)); },
     false, 2200},
    {"typed formula",
     [](ObjectSample& o, const auto&) {
       // Formula and density equal those of the earlier entry, yet neither is looked at when
       // deciding whether to follow.
       o.setMaterialFormula("H8C5O2");
       o.density = 1190;
     },
     false, 1190},
    {"no material", [](ObjectSample& o, const auto&) { o.density = 1190; }, false, 1190},
};

TEST_F(ObjectMaterial, EveryBodyOfAnEditedEntryFollowsIt) {
  const auto old = entryMaterial("Resin", "H8C5O2", 1190);
  const auto edited = entryMaterial("Resin", "H2O", 2000);
  for (const FollowCase& c : kFollowCases) {
    SCOPED_TRACE(c.name);
    ObjectSample object;
    c.give(object, old);
    // Kept so that a body that must not follow can be shown to hold the very same material
    // afterwards.
    const auto before = object.material;
    EXPECT_EQ(object.followCatalogueEntry(edited, 1190), c.follows);
    EXPECT_EQ(object.material, c.follows ? edited : before);
    EXPECT_EQ(object.density, c.density);
  }
}

TEST_F(ObjectMaterial, ComponentsAndSubComponentsOfAnEditedEntryFollowIt) {
  const auto old = entryMaterial("Resin", "H8C5O2", 1190);
  const auto edited = entryMaterial("Resin", "H2O", 2000);
  std::vector<SampleComponent> components(2);
  // It already holds the edited entry, so it is not counted among the bodies that change.
  components[0].objectSample.setMaterial(edited);  // the body whose page made the edit
  components[0].sampleSubComponents.resize(2);
  components[0].sampleSubComponents[0].objectSample.setMaterial(old);
  components[0].sampleSubComponents[1].objectSample.setMaterialFormula("SiO2");
  components[1].objectSample.setMaterial(old);
  // The two are the first sub-component and the second component; the SiO2 sub-component has
  // another material and stays.
  EXPECT_EQ(followCatalogueEntry(components, edited, 1190), 2);
  EXPECT_EQ(components[0].sampleSubComponents[0].objectSample.material, edited);
  EXPECT_EQ(components[0].sampleSubComponents[1].objectSample.getMaterialName(), "SiO2");
  EXPECT_EQ(components[1].objectSample.material, edited);
  EXPECT_EQ(components[1].objectSample.density, 2000);
}

}  // namespace
