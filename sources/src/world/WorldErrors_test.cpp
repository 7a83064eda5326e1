#include "World.h"

#include "world/elements/CompositeMaterial.h"
#include "world/elements/PeriodicTable.h"

#include <gtest/gtest.h>

namespace {

// The periodic table of the generated resources folder.
class SetUpErrors : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (!PeriodicTable::getInstance(false).isLoaded()) PeriodicTable::getInstance(false).load(PELORIX_RESOURCES_DIR);
  }
  World loaded() {
    World w;
    w.projectLoaded = true;
    return w;
  }
};

TEST_F(SetUpErrors, NothingIsReportedWithoutAnOpenProject) {
  World w;
  w.detector.scintillator.formula = "Xx9";
  EXPECT_TRUE(w.getErrors().empty());
  EXPECT_TRUE(loaded().getErrors().empty());  // no components, scintillator "CsI"
}

TEST_F(SetUpErrors, EmptyBodyGivesThreeEntries) {
  World w = loaded();
  SampleComponent box;
  box.name = "Box";
  box.objectSample.density = -1;
  w.sampleComponents.push_back(box);
  const auto errors = w.getErrors();
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors.at("objectSample.materialNameBox"), "Object Box:  no composition specified");
  EXPECT_EQ(errors.at("objectSample.densityBox"), "Object Box:  invalid density.");
  EXPECT_EQ(errors.at("objectSample.meshListBox").rfind("Object Box: ", 0), 0u);
}

TEST_F(SetUpErrors, InvalidMaterialAndSubComponentsUnderTheirOwnNames) {
  World w = loaded();
  SampleComponent box;
  box.name = "Box";
  box.objectSample.meshes[boost::filesystem::path("a.stl")] = std::make_shared<Mesh>();
  box.objectSample.setMaterialFormula("H2O");
  SampleSubComponent hole;
  hole.name = "Box#1";
  hole.objectSample.meshes = box.objectSample.meshes;
  box.sampleSubComponents.push_back(hole);
  w.sampleComponents.push_back(box);
  auto errors = w.getErrors();
  EXPECT_EQ(errors.count("objectSample.materialNameBox"), 0u);
  EXPECT_EQ(errors.at("objectSample.materialNameBox#1"), "Object Box#1:  no composition specified");

  w.sampleComponents[0].objectSample.setMaterialFormula("Steel");
  errors = w.getErrors();
  EXPECT_EQ(errors.at("objectSample.materialNameBox"), "Object Box: Steel is not a valid composition");
}

TEST_F(SetUpErrors, ScintillatorFormula) {
  World w = loaded();
  w.detector.scintillator.formula = "Qq2";
  const auto errors = w.getErrors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors.at("scintillator.formula"), "Scintillator composition : Qq2 is not a valid value.");
}

}  // namespace
