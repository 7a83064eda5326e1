#include "ObjectSample.h"

#include "world/elements/CompositeMaterial.h"
#include "world/elements/MaterialTestSupport_test.h"

#include <QJsonObject>

#include <gtest/gtest.h>
#include <xraylib.h>

#include <cmath>

namespace {

double wavelengthOfEv(double eV) { return 1.9864456832693028e-25 / (eV * 1.60217657e-19); }

class ObjectMaterial : public elements::test::LoadedTable {};

TEST_F(ObjectMaterial, FormulaMaterialIsSharedAndLeavesTheDensity) {
  ObjectSample first, second;
  first.density = 1000.0;
  EXPECT_TRUE(first.setMaterialFormula("H2O"));
  EXPECT_TRUE(second.setMaterialFormula("H2O"));
  EXPECT_EQ(first.material, second.material);
  EXPECT_EQ(first.density, 1000.0);
  EXPECT_EQ(first.getMaterialName(), "H2O");
  EXPECT_TRUE(first.isMaterialBuiltIn());
  EXPECT_FALSE(first.isMaterialUserDefined());
  const ObjectSample copy = first;
  EXPECT_EQ(copy.getMaterial(), first.getMaterial());
}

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
  EXPECT_EQ(object.density, 0.0);
}

TEST(ObjectWithoutMaterial, OpticalQueriesAndEmptyMaterialAreRefused) {
  ObjectSample object;
  object.density = 1000.0;
  EXPECT_THROW(object.getAttenuation(1e-10), std::runtime_error);
  EXPECT_THROW(object.getDelta(1e-10), std::runtime_error);
  EXPECT_THROW(object.getBeta(1e-10), std::runtime_error);
  EXPECT_THROW(object.setMaterial(nullptr), std::invalid_argument);
  EXPECT_EQ(object.density, 1000.0);
}

TEST_F(ObjectMaterial, OpticalConstantsOfWaterMatchXraylib) {
  ObjectSample object;
  object.setMaterialFormula("H2O");
  object.setDensity(1000.0);
  // Our tables come from FFAST and XCOM, xraylib's from its own compilations:
  // a few per cent apart, more for the small photo-absorption of water.
  for (double keV : {15.0, 30.0, 60.0}) {
    const double lambda = wavelengthOfEv(keV * 1000.0);
    // cm2/g -> m2/kg is 0.1; times kg/m3 gives 1/m.
    const double mu = CS_Total_CP("H2O", keV, nullptr) * 0.1 * 1000.0;
    const double delta = 1.0 - Refractive_Index_Re("H2O", keV, 1.0, nullptr);
    // The absorption index counts photo-absorption only: beta = mu_photo lambda / (4 pi).
    const double beta = CS_Photo_CP("H2O", keV, nullptr) * 0.1 * 1000.0 * lambda / (4.0 * M_PI);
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
  read.setMaterialFormula("H2O");
  read.read(json);
  EXPECT_EQ(read.material, object.material);
  EXPECT_EQ(read.density, 2710.0);
  json.remove("material");
  read.read(json);
  EXPECT_FALSE(read.hasMaterial());
}

TEST_F(ObjectMaterial, HashFollowsTheMaterial) {
  ObjectSample water, lime;
  water.setMaterialFormula("H2O");
  lime.setMaterialFormula("CaCO3");
  lime.uuid = water.uuid;
  EXPECT_NE(water.hash(), lime.hash());
  lime.setMaterialFormula("H2O");
  EXPECT_EQ(water.hash(), lime.hash());
}

}  // namespace
