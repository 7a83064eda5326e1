#include "World.h"

#include "world/elements/CompositeMaterial.h"
#include "world/elements/PeriodicTable.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <functional>
#include <limits>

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
  // A water body named Box with one mesh: nothing to report.
  static SampleComponent waterBox() {
    SampleComponent box;
    box.name = "Box";
    box.objectSample.meshes[boost::filesystem::path("a.stl")] = std::make_shared<Mesh>();
    box.objectSample.setMaterialFormula("H2O");
    return box;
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
  SampleComponent box = waterBox();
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

// Values no run can compute with: each gives one entry under its field's key,
// whose message names the field and the value.
struct ImpossibleCase {
  const char* name;
  std::function<void(World&)> set;
  const char* key;
  const char* says;
};

const ImpossibleCase kImpossible[] = {
    {"negativeThickness", [](World& w) { w.detector.thickness = -1e-4; }, "detector.thickness",
     "thickness = -0.0001 m: a length must be a finite number, 0 or more."},
    {"hugeDistance", [](World& w) { w.d1 = 1e308; }, "d1", "d1 = 1e+308 m: the renderer computes in single precision"},
    {"sourceOnTheAxis", [](World& w) { w.d0 = 0; }, "d0", "d0 = 0 m: it must be greater than 0."},
    {"infiniteDistance", [](World& w) { w.d0 = std::numeric_limits<double>::infinity(); }, "d0", "d0 = inf m: "},
    {"negativeExposure", [](World& w) { w.exposureTime = -1; }, "exposureTime",
     "exposureTime = -1 s: an exposure time must be a finite number, 0 or more."},
    {"noBand", [](World& w) { w.components = 0; }, "components",
     "components = 0: at least one energy band is needed."},
    {"tinyPixel", [](World& w) { w.detector.screen.pixelSize_X = 1e-300; }, "screen.pixelSize_X",
     "screen.pixelSize_X = 1e-300 m: the renderer computes in single precision"},
    {"nanPixel", [](World& w) { w.detector.screen.pixelSize_Y = std::nan(""); }, "screen.pixelSize_Y",
     "screen.pixelSize_Y = nan m: a length must be"},
    {"negativeFilterLength", [](World& w) { w.filters.push_back(Filter{"Al", -0.001, 2700}); }, "filter.length0",
     "filters[0].length = -0.001 m: a length must be a finite number, 0 or more."},
    {"negativeFilterDensity", [](World& w) { w.filters.push_back(Filter{"Al", 0.001, -2700}); }, "filter.density0",
     "filters[0].density = -2700 kg/m3: a density must be a finite number, 0 or more."},
    {"negativeScintillatorDensity", [](World& w) { w.detector.scintillator.density = -4510; },
     "scintillator.density", "scintillator.density = -4510 kg/m3: "},
    {"negativeSourceSize", [](World& w) { w.source.dim_x = -1e-6; }, "source.dim_x", "source.dim_x = -1e-06 m: "},
    {"zeroMagnification",
     [](World& w) {
       w.detector.lens.directCoupling = false;
       w.detector.lens.magnification = 0;
     },
     "lens.magnification", "lens.magnification = 0: a magnification must be a finite number greater than 0."},
    {"emptyDetector", [](World& w) { w.height = 0; }, "detector.size",
     "width x height = 1023 x 0 pixels: each side needs at least one pixel."},
    {"wideDetector", [](World& w) { w.width = 1000000000; }, "detector.size",
     "width x height = 1000000000 x 511 pixels: an image holds at most 2147483647 pixels."},
    {"endlessScan", [](World& w) { w.n = std::numeric_limits<std::int32_t>::max(); }, "n",
     "n = 2147483647 projections: their geometry alone needs "},
};

class ImpossibleValues : public SetUpErrors, public ::testing::WithParamInterface<ImpossibleCase> {};

std::string keysOf(const std::map<std::string, std::string>& errors) {
  std::string keys;
  for (const auto& entry : errors) keys += entry.first + " ";
  return keys;
}

TEST_P(ImpossibleValues, AreNamedWithTheirValue) {
  World w = loaded();
  GetParam().set(w);
  const auto errors = w.getErrors();
  ASSERT_EQ(errors.size(), 1u) << keysOf(errors);
  ASSERT_EQ(errors.count(GetParam().key), 1u) << keysOf(errors);
  EXPECT_EQ(errors.at(GetParam().key).rfind(GetParam().says, 0), 0u) << errors.at(GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(Table, ImpossibleValues, ::testing::ValuesIn(kImpossible),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SetUpErrors, ZeroLengthsDensitiesAndExposureArePossible) {
  World w = loaded();
  w.d1 = 0;
  w.detector.thickness = 0;
  w.exposureTime = 0;
  w.filters.push_back(Filter{"Al", 0, 0});
  w.source.dim_x = w.source.dim_y = 0;
  EXPECT_TRUE(w.getErrors().empty());
}

TEST_F(SetUpErrors, AnUndefinedDensityIsInvalid) {
  World w = loaded();
  SampleComponent box = waterBox();
  box.objectSample.density = std::numeric_limits<double>::infinity();
  w.sampleComponents.push_back(box);
  const auto errors = w.getErrors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors.at("objectSample.densityBox"), "Object Box:  invalid density.");
}

// Only a machine with less memory than 2^31 pixels need can be shown a
// detector it cannot hold within the pixel limit.
TEST_F(SetUpErrors, ADetectorBeyondTheMachinesMemory) {
  const double memory = double(sysconf(_SC_PHYS_PAGES)) * double(sysconf(_SC_PAGE_SIZE));
  const double pixels = memory / 16.0;  // needs 28 bytes a pixel
  if (pixels > 2147483647.0) GTEST_SKIP() << "this machine holds the largest detector";
  World w = loaded();
  w.width = int(std::sqrt(pixels)) + 1;
  w.height = w.width;
  const auto errors = w.getErrors();
  ASSERT_EQ(errors.count("detector.size"), 1u);
  EXPECT_NE(errors.at("detector.size").find(" of memory, this machine has "), std::string::npos);
}

}  // namespace
