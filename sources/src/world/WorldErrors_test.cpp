/*
 * Checks what a World reports about its set-up: errors, which refuse a run, and warnings, which
 * still let it compute. getErrors and getWarnings return maps from a field's key to a message, and
 * the tests compare those keys and the message texts, often just their beginnings. A test starts
 * from a world marked as open, changes a few fields and asks for the maps afresh. Larger groups of
 * cases sit in tables whose rows hold a function that alters the world and the entry expected from
 * it. The fixture loads the periodic table beforehand, since source energies are judged against
 * its range.
 */
#include "World.h"

#include "world/elements/BadMaterialDocuments_test.h"
#include "world/elements/CompositeMaterial.h"
#include "world/elements/PeriodicTable.h"
#include "common/mesh/Mesh.h"
#include "common/mesh/StlTestFiles_test.h"

#include <glm/trigonometric.hpp>
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>

namespace {

using elements::test::BadMaterialDocument;

// The periodic table of the generated resources folder.
class SetUpErrors : public ::testing::Test {
protected:
  // GoogleTest calls this once per test suite, and the parameterised classes below inherit it, so
  // it runs several times in one program. The isLoaded check keeps the shared table from being
  // loaded again.
  static void SetUpTestSuite() {
    if (!PeriodicTable::getInstance(false).isLoaded()) PeriodicTable::getInstance(false).load(PELORIX_RESOURCES_DIR);
  }
  // The projectLoaded flag switches the checks on: without it a World reports nothing, as the
  // first test shows. The other fields keep their defaults, which must stay free of errors, so
  // that an entry can be traced to the field a test changed.
  World loaded() {
    World w;
    w.projectLoaded = true;
    return w;
  }
  // A water body named Box with one mesh: nothing to report.
  static SampleComponent waterBox() {
    SampleComponent box;
    box.name = "Box";
    // A new mesh without points, whose loaded flag is not set here, passes the checks. The test of
    // bodies without triangles sets loaded to true, and there a mesh without triangles is an
    // error.
    box.objectSample.meshes[boost::filesystem::path("a.stl")] = std::make_shared<Mesh>();
    box.objectSample.setMaterialFormula("H2O");
    return box;
  }
};

TEST_F(SetUpErrors, NothingIsReportedWithoutAnOpenProject) {
  World w;
  // A formula of the kind that ScintillatorFormula sees refused; it goes unreported here because
  // projectLoaded is not set.
  w.detector.scintillator.formula = "Xx9";
  EXPECT_TRUE(w.getErrors().empty());
  EXPECT_TRUE(loaded().getErrors().empty());  // no components, scintillator "CsI"
}

// One body with three faults: no material, a negative density and an empty mesh list. A key is the
// field's path followed directly by the body's name, so objectSample.density and Box give
// objectSample.densityBox, and bodies of different names keep separate entries.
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
  // With position 0, rfind can match just at the start of the string, so a result of 0 means that
  // the message begins with this text. The rest of the message is left open. The table tests
  // compare their expected texts in the same way.
  EXPECT_EQ(errors.at("objectSample.meshListBox").rfind("Object Box: ", 0), 0u);
}

TEST_F(SetUpErrors, InvalidMaterialAndSubComponentsUnderTheirOwnNames) {
  World w = loaded();
  SampleComponent box = waterBox();
  SampleSubComponent hole;
  hole.name = "Box#1";
  // The hole borrows the box's mesh list so that this list is not empty, and is left without a
  // material. The water of the enclosing box does not count for it: the missing composition is
  // reported under the hole's own name.
  hole.objectSample.meshes = box.objectSample.meshes;
  box.sampleSubComponents.push_back(hole);
  w.sampleComponents.push_back(box);
  auto errors = w.getErrors();
  EXPECT_EQ(errors.count("objectSample.materialNameBox"), 0u);
  EXPECT_EQ(errors.at("objectSample.materialNameBox#1"), "Object Box#1:  no composition specified");

  // The world holds a copy of box made by push_back, so the change has to go through the world's
  // own element. A material that is named but not valid gives another text than a missing one, and
  // quotes the name.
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
  // Applied to an open world without bodies. It must cause a single fault, because the test
  // demands exactly one entry; fields that just make the fault possible, such as the source type,
  // are set here as well.
  std::function<void(World&)> set;
  // The key in the error map, which can differ from the name shown in the message: filter.length0
  // goes with filters[0].length, and detector.thickness with plain thickness.
  const char* key;
  // The beginning of the message, as far as the test pins it down. A row may stop early where the
  // text goes on with values such as the limits of the element tables.
  const char* says;
};

// The rows rely on the defaults of World for whatever they do not set. With a height of 0 the
// message shows the default width 1023, and with a width of 1000000000 it shows the default height
// 511: 1000000000 x 511 is 5.11e11 pixels, far above the limit of 2147483647. Changing such a
// default means changing the expected texts here. The first string of a row becomes part of the
// test's name, so it must be unique in the table and made of letters, digits or underscores.
const ImpossibleCase kImpossible[] = {
    {"negativeThickness", [](World& w) { w.detector.thickness = -1e-4; }, "detector.thickness",
     "thickness = -0.0001 m: a length must be a finite number, 0 or more."},
    {"hugeDistance", [](World& w) { w.d1 = 1e308; }, "d1", "d1 = 1e+308 m: the renderer computes in single precision"},
    {"sourceOnTheAxis", [](World& w) { w.d0 = 0; }, "d0", "d0 = 0 m: it must be greater than 0."},
    {"infiniteDistance", [](World& w) { w.d0 = std::numeric_limits<double>::infinity(); }, "d0", "d0 = inf m: "},
    {"negativeExposure", [](World& w) { w.exposureTime = -1; }, "exposureTime",
     "exposureTime = -1 s: an exposure time must be a finite number greater than 0."},
    {"noExposure", [](World& w) { w.exposureTime = 0; }, "exposureTime", "exposureTime = 0 s: "},
    {"tooManyBands", [](World& w) { w.components = 100000; }, "components",
     "components = 100000: at most 100 energy bands can be computed."},
    {"noProjection", [](World& w) { w.n = 0; }, "n", "n = 0: at least one projection is needed."},
    {"negativeReferences", [](World& w) { w.Nrefs = -1; }, "Nrefs", "Nrefs = -1: a number of images must be 0 or more."},
    {"negativeDarks", [](World& w) { w.Ndarks = -2; }, "Ndarks", "Ndarks = -2: "},
    {"lineBeyondTheTables",
     [](World& w) {
       // Type 4 is the monochromatic line, the model that source.energy belongs to. The spread
       // around 1e30 eV would lie outside the tables too, yet one entry is expected, under the
       // energy and not under sigmaEnergy.
       w.source.type = 4;
       w.source.energy = 1e30;
     },
     "source.energy", "source.energy = 1e+30 eV: the element tables hold photon energies from "},
    {"lineAtZero",
     [](World& w) {
       w.source.type = 4;
       w.source.energy = 0;
     },
     "source.energy", "source.energy = 0 eV: "},
    {"negativeLineWidth",
     [](World& w) {
       w.source.type = 4;
       w.source.sigmaEnergy = -1;
     },
     "source.sigmaEnergy", "source.sigmaEnergy = -1 eV: "},
    {"tubeBeyondTheTables", [](World& w) { w.source.voltage = 1e9; }, "source.voltage", "source.voltage = 1e+09 V: "},
    {"nanTubeVoltage", [](World& w) { w.source.voltage = std::nan(""); }, "source.voltage", "source.voltage = nan V: "},
    {"unknownPsfModel", [](World& w) { w.detector.mtf.model = 99; }, "mtf.model", "mtf.model = 99: "},
    {"negativePsfModel", [](World& w) { w.detector.mtf.model = -1; }, "mtf.model", "mtf.model = -1: "},
    {"scatterWithoutPhotons",
     [](World& w) {
       // The photon count is judged when a scatter simulation is asked for. With the simulation
       // left off, the same -1 passes in ZeroLengthsDensitiesAndSeriesArePossible.
       w.scatterSimulationEnabled = true;
       w.Nparticles = -1;
     },
     "monteCarlo.Nparticles", "monteCarlo.Nparticles = -1: a scatter simulation needs at least one photon."},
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
    // Among foils that pass, the one refused is named by its place.
    {"thirdFilterBelowSinglePrecision",
     [](World& w) { w.filters = {Filter{"Al", 0.001, 2700}, Filter{"Cu", 0, 8960}, Filter{"Be", 1e-300, 1850}}; },
     "filter.length2", "filters[2].length = 1e-300 m: the renderer computes in single precision"},
    {"thirdFilterOfNoDensity",
     [](World& w) { w.filters = {Filter{"Al", 0.001, 2700}, Filter{"Cu", 0, 0}, Filter{"Be", 0.002, std::nan("")}}; },
     "filter.density2", "filters[2].density = nan kg/m3: a density must be a finite number, 0 or more."},
    {"negativeScintillatorDensity", [](World& w) { w.detector.scintillator.density = -4510; },
     "scintillator.density", "scintillator.density = -4510 kg/m3: "},
    {"negativeSourceSize", [](World& w) { w.source.dim_x = -1e-6; }, "source.dim_x", "source.dim_x = -1e-06 m: "},
    {"zeroMagnification",
     [](World& w) {
       // Switches from the default direct coupling to a detector with a lens, the arrangement in
       // which the magnification has a meaning.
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
    // A pixel of 1e-8 m2 exposed 1e-38 s: 1e-46 m2 s, beyond single precision.
    {"exposureBelowAFloat", [](World& w) { w.exposureTime = 1e-38; }, "exposureTime",
     "exposureTime = 1e-38 s: a pixel's exposure (pixel area x exposure time x frames = 1e-46 m2 s) is below "},
    {"lineWiderThanTheTables",
     [](World& w) {
       // The sampled range ends at energy + 10 x sigmaEnergy. Beside 10 x 1e30 eV the default
       // energy vanishes in the printed digits, hence the 1e+31 in the expected text.
       w.source.type = 4;
       w.source.sigmaEnergy = 1e30;
     },
     "source.sigmaEnergy",
     "source.sigmaEnergy = 1e+30 eV: the line is sampled up to energy + 10 x sigmaEnergy = 1e+31 eV; the element "
     "tables hold photon energies from "},
    {"lineReachingBeyondTheTables",
     [](World& w) {
       // The line's centre lies inside the tables and just its upper tail leaves them: 9.99e6 + 10
       // x 1001 = 10000010 eV, 10 eV above the 1e7 eV where the tables end. A sigmaEnergy of 1000
       // would land on the edge itself.
       w.source.type = 4;
       w.source.energy = 9.99e6;
       w.source.sigmaEnergy = 1001;
     },
     "source.sigmaEnergy", "source.sigmaEnergy = 1001 eV: the line is sampled up to energy + 10 x sigmaEnergy = "},
    {"negativeGain", [](World& w) { w.detector.screen.countsPerElectron = -1; }, "screen.countsPerElectron",
     "screen.countsPerElectron = -1: the camera's counts per electron must be a finite number greater than 0."},
    {"noGain", [](World& w) { w.detector.screen.countsPerElectron = 0; }, "screen.countsPerElectron",
     "screen.countsPerElectron = 0: "},
    {"nanGain", [](World& w) { w.detector.screen.countsPerElectron = std::nan(""); }, "screen.countsPerElectron",
     "screen.countsPerElectron = nan: "},
    {"negativeTubeCurrent", [](World& w) { w.source.multiplier = -10; }, "source.multiplier",
     "source.multiplier = -10: the source's current or flux must be a finite number greater than 0."},
    {"noLineFlux",
     [](World& w) {
       w.source.type = 4;
       w.source.multiplier = 0;
     },
     "source.multiplier", "source.multiplier = 0: "},
    // The detector chain: negative factors give negative images, fractions
    // above 1 light from nowhere, and no light at all only the dark level.
    {"negativeQuantumEfficiency", [](World& w) { w.detector.screen.quantumEfficiency = -0.5; },
     "screen.quantumEfficiency", "screen.quantumEfficiency = -0.5: a fraction must be a number from 0 to 1."},
    {"quantumEfficiencyAboveOne", [](World& w) { w.detector.screen.quantumEfficiency = 1.5; },
     "screen.quantumEfficiency", "screen.quantumEfficiency = 1.5: a fraction must be"},
    {"negativeLensTransmission", [](World& w) { w.detector.lens.transmission = -0.4; }, "lens.transmission",
     "lens.transmission = -0.4: a fraction must be a number from 0 to 1."},
    {"nanFillFactor", [](World& w) { w.detector.screen.effectivePixelSurface = std::nan(""); },
     "screen.effectivePixelSurface", "screen.effectivePixelSurface = nan: a fraction must be"},
    {"negativeScintillatorGain", [](World& w) { w.detector.scintillator.gain = -54; }, "scintillator.gain",
     "scintillator.gain = -54: it must be a finite number, 0 or more."},
    {"noScintillatorGain", [](World& w) { w.detector.scintillator.gain = 0; }, "scintillator.gain",
     "scintillator.gain = 0: no light would reach the camera and every image would be at the dark level."},
    {"noLensTransmission", [](World& w) { w.detector.lens.transmission = 0; }, "lens.transmission",
     "lens.transmission = 0: no light would reach the camera"},
    {"negativeDarkOffset", [](World& w) { w.detector.screen.darkCountOffset = -100; }, "screen.darkCountOffset",
     "screen.darkCountOffset = -100: it must be a finite number, 0 or more."},
    {"negativeDarkCurrent", [](World& w) { w.detector.screen.darkElectronPerSeconds = -1; },
     "screen.darkElectronPerSeconds", "screen.darkElectronPerSeconds = -1: "},
    {"negativeReadoutNoise", [](World& w) { w.detector.screen.readoutDeviation = -3; }, "screen.readoutDeviation",
     "screen.readoutDeviation = -3: "},
    {"noScintillator", [](World& w) { w.detector.thickness = 0; }, "detector.thickness",
     "thickness = 0 m: a scintillator without thickness absorbs no photon: no light would reach the camera"},
    {"negativeSaturation", [](World& w) { w.detector.screen.maxCount = -5; }, "screen.maxCount",
     "screen.maxCount = -5: a saturation level must be greater than 0."},
    {"noFrame", [](World& w) { w.accumulation = 0; }, "accumulation",
     "accumulation = 0: at least one frame is needed per image."},
    {"noScintillatorMatter", [](World& w) { w.detector.scintillator.density = 0; }, "scintillator.density",
     "scintillator.density = 0 kg/m3: a scintillator without matter absorbs no photon: no light would reach the "
     "camera"},
    {"noLensAperture",
     [](World& w) {
       // The aperture is judged for a lens-coupled detector; with direct coupling an aperture of 0
       // passes, as a later test shows.
       w.detector.lens.directCoupling = false;
       w.detector.lens.numericalAperture = 0;
     },
     "lens.numericalAperture",
     "lens.numericalAperture = 0: a lens-coupled detector needs a numerical aperture greater than 0"},
    {"negativeLensAperture",
     [](World& w) {
       w.detector.lens.directCoupling = false;
       w.detector.lens.numericalAperture = -1;
     },
     "lens.numericalAperture", "lens.numericalAperture = -1: "},
    {"apertureBeyondTheRefractiveIndex",
     [](World& w) {
       // The limit is the refractive index of the default scintillator, 1.79, so this row depends
       // on that default as well as on the aperture it sets.
       w.detector.lens.directCoupling = false;
       w.detector.lens.numericalAperture = 2;
     },
     "lens.numericalAperture", "lens.numericalAperture = 2: it exceeds the scintillator's refractive index 1.79"},
    {"negativeRefractiveIndex",
     [](World& w) {
       // Any positive aperture would also exceed an index of -1, but the fault must be reported
       // once, under the refractive index that causes it.
       w.detector.lens.directCoupling = false;
       w.detector.scintillator.refractiveIndex = -1;
     },
     "scintillator.refractiveIndex",
     "scintillator.refractiveIndex = -1: a refractive index must be a finite number greater than 0."},
    {"unknownSourceModel", [](World& w) { w.source.type = 9; }, "source.type",
     "source.type = 9: the source model must be 0 (tabulated spectra), 1 or 2 (reflection X-ray tube), 3 "
     "(transmission X-ray tube) or 4 (monochromatic line)."},
    {"missingTabulatedSpectra",
     [](World& w) {
       // The entry stands under source.name although its message opens with source.type: the type
       // asks for tabulated spectra, and the name decides which ones are looked for.
       w.source.type = 0;
       w.source.name = "line";
     },
     "source.name", "source.type = 0: a source of type 0 reads tabulated spectra from "},
};

// Deriving from SetUpErrors brings in loaded() and the loading of the periodic table;
// WithParamInterface adds GetParam(), which returns the row under test.
class ImpossibleValues : public SetUpErrors, public ::testing::WithParamInterface<ImpossibleCase> {};

// Lists the keys for failure messages, so that a wrong number of entries shows which fields were
// reported. The map keeps its keys sorted, and an empty map gives an empty string.
std::string keysOf(const std::map<std::string, std::string>& errors) {
  std::string keys;
  for (const auto& entry : errors) keys += entry.first + " ";
  return keys;
}

// The size and the key are checked with ASSERT, which ends the test on failure, before at() is
// called: at() throws on a missing key, and the list of keys that were really reported would be
// lost.
TEST_P(ImpossibleValues, AreNamedWithTheirValue) {
  World w = loaded();
  GetParam().set(w);
  const auto errors = w.getErrors();
  ASSERT_EQ(errors.size(), 1u) << keysOf(errors);
  ASSERT_EQ(errors.count(GetParam().key), 1u) << keysOf(errors);
  EXPECT_EQ(errors.at(GetParam().key).rfind(GetParam().says, 0), 0u) << errors.at(GetParam().key);
}

// Without the lambda the cases would be numbered; with it a failing row can be found, or run
// alone, by its name.
INSTANTIATE_TEST_SUITE_P(Table, ImpossibleValues, ::testing::ValuesIn(kImpossible),
                         [](const auto& info) { return std::string(info.param.name); });

// A side the project file held as no whole number reads as 0: the run
// buttons name what the file held while the side is still 0, and nothing once
// it has been set.
TEST_F(SetUpErrors, ASideTheFileHeldAsNoNumberIsNamedWithTheStoredValue) {
  World w = loaded();
  w.width = 0;
  w.readFaults["width"] = "width = 1e+20: stored";
  // A fault recorded for a field that now holds a usable value. It must stay silent, which the
  // last check of this test confirms: n keeps its default, and no entry appears.
  w.readFaults["n"] = "n = 2.5: stored";
  EXPECT_EQ(w.getErrors().at("detector.size"), "width = 1e+20: stored");
  w.height = 0;
  w.readFaults["height"] = "height = \"abc\": stored";
  // Width and height share the key detector.size, so the two stored texts are joined in one
  // message, width first, with a space between them.
  EXPECT_EQ(w.getErrors().at("detector.size"), "width = 1e+20: stored height = \"abc\": stored");
  // The entries in readFaults are still there. Sides other than 0 are enough to silence them, so
  // editing a field does not require clearing its recorded fault.
  w.width = w.height = 64;
  EXPECT_TRUE(w.getErrors().empty()) << keysOf(w.getErrors());
}

TEST_F(SetUpErrors, ZeroLengthsDensitiesAndSeriesArePossible) {
  World w = loaded();
  // The two distances have different rules: d1 may be 0, whereas d0 = 0 is refused in the table
  // above.
  w.d1 = 0;
  w.detector.screen.darkCountOffset = w.detector.screen.readoutDeviation = 0;
  // The upper end of the range from 0 to 1 belongs to it. The lower end does not pass for the lens
  // transmission, since no light would reach the camera.
  w.detector.lens.transmission = w.detector.screen.quantumEfficiency = 1;
  // A foil of no length and no density is accepted; negative and NaN values are what the table
  // above sees refused.
  w.filters.push_back(Filter{"Al", 0, 0});
  w.source.dim_x = w.source.dim_y = 0;
  w.Nrefs = w.Ndarks = 0;
  // A flat panel takes the light without a lens: neither value is read.
  w.detector.lens.numericalAperture = w.detector.scintillator.refractiveIndex = 0;
  // Photons without a photon count: no Monte Carlo run is asked for.
  w.Nparticles = -1;
  EXPECT_TRUE(w.getErrors().empty());
}

// The tables run from the FFAST tables' lowest energy to the 10 MeV where the
// XCOM tables end; the edges themselves are inside.
TEST_F(SetUpErrors, SourceEnergiesAtTheEdgesOfTheTablesPass) {
  const auto [low, high] = PeriodicTable::getInstance(true).energyRange();
  // The range is in eV, so 10 MeV is 1e7. The tolerance of 1 eV leaves room for a last tabulated
  // energy that is not exactly round.
  EXPECT_NEAR(high, 1e7, 1.0);
  EXPECT_GT(low, 0.0);
  EXPECT_LT(low, 100.0);
  World w = loaded();
  w.source.type = 4;
  w.source.sigmaEnergy = 0;  // a line of no width: its spread has its own limit
  for (const double energy : {low, high}) {
    w.source.energy = energy;
    EXPECT_TRUE(w.getErrors().empty()) << energy;
  }
  // One thousandth above the edge, about 1.001e7 eV, is already refused, which together with the
  // loop fixes where the limit lies.
  w.source.energy = high * 1.001;
  EXPECT_EQ(w.getErrors().count("source.energy"), 1u);
  // For a tube the voltage takes the place of the line energy: an electron accelerated through V
  // volts can give a photon of at most V eV, so the highest voltage allowed, in volts, is the
  // highest tabulated energy in eV.
  w.source.type = 1;
  w.source.voltage = high;
  EXPECT_TRUE(w.getErrors().empty());
}

TEST_F(SetUpErrors, AnUndefinedDensityIsInvalid) {
  World w = loaded();
  SampleComponent box = waterBox();
  // Infinity is larger than 0, so a test for the sign alone would let it through. It must give the
  // same message as the density of -1 in the test of the empty body.
  box.objectSample.density = std::numeric_limits<double>::infinity();
  w.sampleComponents.push_back(box);
  const auto errors = w.getErrors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors.at("objectSample.densityBox"), "Object Box:  invalid density.");
}

// Only a machine with less memory than 2^31 pixels need can be shown a
// detector it cannot hold within the pixel limit.
TEST_F(SetUpErrors, ADetectorBeyondTheMachinesMemory) {
  // The physical memory in bytes, as the number of pages times the size of a page. It is computed
  // in double, so the product cannot overflow an integer.
  const double memory = double(sysconf(_SC_PHYS_PAGES)) * double(sysconf(_SC_PAGE_SIZE));
  // One pixel for every 16 bytes of memory, at 28 bytes a pixel, asks for 1.75 times what the
  // machine has.
  const double pixels = memory / 16.0;  // needs 28 bytes a pixel
  // From about 32 GiB of memory on, this count passes the pixel limit, and a detector of that size
  // would be refused for its number of pixels instead of for its memory.
  if (pixels > 2147483647.0) GTEST_SKIP() << "this machine holds the largest detector";
  World w = loaded();
  // Adding 1 makes up for the fraction cut off by the conversion to int, so the square has at
  // least the wanted number of pixels. With 16 GiB the side is 32768 + 1, and the detector needs
  // about 28 GiB.
  w.width = int(std::sqrt(pixels)) + 1;
  w.height = w.width;
  const auto errors = w.getErrors();
  ASSERT_EQ(errors.count("detector.size"), 1u);
  EXPECT_NE(errors.at("detector.size").find(" of memory, the machine leaves the program "), std::string::npos);
}

// A value of the wrong JSON type is refused as the file holds it while the
// field still holds what it was read as; an edited field shows its own value.
TEST_F(SetUpErrors, AValueReadThroughAConversionIsShownAsWritten) {
  World w = loaded();
  w.d0 = 0;
  // The first string is the value as the file wrote it, quotes included, and the last one what it
  // was read as. That last string has to agree with the field, here d0 = 0, for the message to
  // show the written form.
  w.conversions["d0"] = recordjson::Conversion{"\"1\"", "a number", "0"};
  w.conversions["screen.maxCount"] = recordjson::Conversion{"[]", "a number", "0"};
  w.detector.screen.maxCount = 0;
  auto errors = w.getErrors();
  EXPECT_EQ(errors.at("d0"), "d0 = \"1\" (read as 0 m): it must be greater than 0.");
  EXPECT_EQ(errors.at("screen.maxCount").rfind("screen.maxCount = [] (read as 0): ", 0), 0u)
      << errors.at("screen.maxCount");
  // The conversion is still recorded, but -1 no longer agrees with the recorded 0. The message
  // falls back to the field's own value and drops the "read as" part.
  w.d0 = -1;
  errors = w.getErrors();
  EXPECT_EQ(errors.at("d0").rfind("d0 = -1 m: ", 0), 0u) << errors.at("d0");
}

// Bodies the single-precision renderer cannot place, and mesh files without a
// triangle: each named under the body's keys.
TEST_F(SetUpErrors, BodiesBeyondSinglePrecisionOrWithoutTrianglesAreNamed) {
  World w = loaded();
  SampleComponent box = waterBox();
  auto mesh = std::make_shared<Mesh>();
  mesh->points = {glm::vec4(1, 0, 0, 1), glm::vec4(0, 1, 0, 1), glm::vec4(0, 0, 1, 1)};
  mesh->triangles = {{0, 1, 2}};
  // Marks the mesh as read, so its points and triangles are judged. The first check confirms that
  // one triangle at the default scale gives no error, although it is no closed surface.
  mesh->loaded = true;
  box.objectSample.meshes.begin()->second = mesh;
  w.sampleComponents.push_back(box);
  EXPECT_TRUE(w.getErrors().empty()) << keysOf(w.getErrors());

  // The points lie at a distance of 1 from the origin, so the scale is also the reach. The square
  // of 1e30 is 1e60, well beyond the 3.4e38 that single precision can hold.
  w.sampleComponents[0].objectSample.scale = glm::dvec3(1e30);
  auto errors = w.getErrors();
  ASSERT_EQ(errors.size(), 1u) << keysOf(errors);
  EXPECT_EQ(errors.at("objectSample.scaleBox").rfind("Object Box: scale = [1e+30, 1e+30, 1e+30]: the body reaches "
                                                     "1e+30 m from the origin; ",
                                                     0),
            0u)
      << errors.at("objectSample.scaleBox");
  // 1e16 m is far, but its squares stay within single precision.
  w.sampleComponents[0].objectSample.scale = glm::dvec3(1e16);
  EXPECT_TRUE(w.getErrors().empty()) << keysOf(w.getErrors());
  // NaN compares false with every limit, so it would slip through a check written as "larger than
  // the limit"; it has to be reported under the scale's key as well.
  w.sampleComponents[0].objectSample.scale = glm::dvec3(std::nan(""));
  EXPECT_EQ(w.getErrors().count("objectSample.scaleBox"), 1u) << keysOf(w.getErrors());

  // A harmless scale again, so that the mesh is the one remaining fault. Clearing it through the
  // local pointer reaches the world too, because the copied body shares the same Mesh object.
  w.sampleComponents[0].objectSample.scale = glm::dvec3(0.001);
  mesh->points.clear();
  mesh->triangles.clear();
  errors = w.getErrors();
  ASSERT_EQ(errors.size(), 1u) << keysOf(errors);
  EXPECT_EQ(errors.at("objectSample.meshListBox").rfind("Object Box: mesh ", 0), 0u);
  EXPECT_NE(errors.at("objectSample.meshListBox").find("a.stl holds no triangle."), std::string::npos);
}

// A body read from its file is placed by the box of its points, and only
// one whose box may reach beyond single precision goes through its vertices:
// the box's over-estimate never refuses a body that stays within.
struct ReachCase {
  const char* name;
  double scale;       // in units of sqrt(FLT_MAX)
  double degrees;     // about z
  // Measured along an axis, not as the distance of a vertex from the origin: a vertex at distance
  // 1.6 turned by 45 degrees reaches 1.6 x 0.707 = 1.131.
  double reach;       // the true reach, in units of sqrt(FLT_MAX); 0: no error
};

// Provides the periodic table and loaded() for the body cases, with the row's scale, angle and
// expected reach available through GetParam().
class BodyReadFromItsFile : public SetUpErrors, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(BodyReadFromItsFile, ReachesAsFarAsItsVerticesDo) {
  // A flat diamond: vertices at 1 on the x and y axes, 1e-3 on z. Turned by
  // 45 degrees it reaches 0.707 along x and y, where its box reaches 1.414.
  const glm::vec3 x(1, 0, 0), y(0, 1, 0), top(0, 0, 1e-3f);
  std::vector<kvr::test::Facet> facets;
  // The three loops pick one vertex on each axis, in both signs, which gives 2 x 2 x 2 = 8 facets:
  // a closed octahedron pressed flat along z.
  for (const glm::vec3& a : {x, -x})
    for (const glm::vec3& b : {y, -y})
      for (const glm::vec3& c : {top, -top}) facets.push_back({a, b, c});
  kvr::test::TempDir folder;
  auto mesh = std::make_shared<Mesh>();
  // The mesh goes through a real STL file, unlike the hand-filled meshes of the other tests,
  // because this is about what reading a file leaves behind. An empty string from read means
  // success.
  ASSERT_EQ(mesh->read(kvr::test::writeMeshFile(folder, "a.stl", kvr::test::binaryStl(facets))), "");
  // About 1.84e19, the largest length whose square still fits in a float. The cases give scale and
  // reach as multiples of it.
  const double limit = std::sqrt(double(FLT_MAX));
  World w = loaded();
  SampleComponent box = waterBox();
  box.objectSample.meshes.begin()->second = mesh;
  box.objectSample.scale = glm::dvec3(GetParam().scale * limit);
  box.objectSample.rotation = glm::dvec3(0, 0, glm::radians(GetParam().degrees));
  w.sampleComponents.push_back(box);
  const auto errors = w.getErrors();
  // This branch holds the case that matters for the box: at scale 1.2 and 45 degrees the box
  // reaches 1.2 x 1.414 = 1.70 limits, but the vertices only 1.2 x 0.707 = 0.85, so no error may
  // appear.
  if (GetParam().reach == 0) {
    EXPECT_TRUE(errors.empty()) << keysOf(errors);
    return;
  }
  ASSERT_EQ(errors.count("objectSample.scaleBox"), 1u) << keysOf(errors);
  const std::string said = errors.at("objectSample.scaleBox");
  const std::size_t at = said.find("reaches ");
  ASSERT_NE(at, std::string::npos) << said;
  // Skips the 8 characters of "reaches " and reads the number behind them; stod stops at the blank
  // before the unit.
  const double reach = std::stod(said.substr(at + 8));
  // The comparison is made in units of the limit. A tolerance of 1e-5 tells the true reach of
  // 1.131 from the box's 2.263, and requires the message to print enough digits.
  EXPECT_TRUE(std::fabs(reach / limit - GetParam().reach) < 1e-5) << said;
}

INSTANTIATE_TEST_SUITE_P(SetUpErrors, BodyReadFromItsFile,
                         ::testing::Values(ReachCase{"Near", 1e-3, 0, 0}, ReachCase{"AtTheLimitAlongItsAxes", 0.99, 0, 0},
                                           ReachCase{"TurnedWithinThoughItsBoxIsNot", 1.2, 45, 0},
                                           ReachCase{"TurnedBeyond", 1.6, 45, 1.6 * std::sqrt(0.5)},
                                           ReachCase{"Beyond", 1.01, 0, 1.01}),
                         [](const ::testing::TestParamInfo<ReachCase>& info) { return std::string(info.param.name); });

// Runs the test below once for each entry of kBadMaterialDocuments, a table shared through the
// included header.
class MaterialDocuments : public SetUpErrors, public ::testing::WithParamInterface<BadMaterialDocument> {};

// A body or a scintillator whose material names a document of no matter is
// refused, the message naming the material and its file: the desktop program
// shows these messages and the console program refuses the run with them.
TEST_P(MaterialDocuments, WithoutMatterAreRefusedNamingTheMaterialAndItsFile) {
  kvr::test::TempDir folder;
  // The file's name is the material's name: the body and the scintillator below refer to this
  // document as "steel".
  kvr::test::writeFile(folder.file("steel"), GetParam().document);
  // Declared after folder and therefore destroyed before it. The expected fault text is built from
  // its path, so the two must belong together.
  const elements::test::InWorkingFolder working(folder.path());
  const std::string fault = elements::test::badMaterialDocumentFault(working.path(), GetParam());
  World w = loaded();
  SampleComponent box = waterBox();
  box.objectSample.setMaterialFormula("steel");
  w.sampleComponents.push_back(box);
  w.detector.scintillator.formula = "steel";
  const auto errors = w.getErrors();
  // One document, two users: the body and the scintillator are reported separately, each under its
  // own key.
  ASSERT_EQ(errors.size(), 2u) << keysOf(errors);
  EXPECT_EQ(errors.at("objectSample.materialNameBox"), "Object Box: steel is not a valid composition: " + fault);
  // The body's message continues with the fault after a colon, while here it forms a sentence of
  // its own. The first character is therefore replaced by a capital T and a full stop is added.
  // The fault must not be empty, or substr(1) would throw.
  EXPECT_EQ(errors.at("scintillator.formula"),
            "Scintillator composition : steel is not a valid value. T" + fault.substr(1) + ".");
}

// Fractions are used as stored: a document whose sum is finite may still
// give, times the density, attenuations beyond what the renderer holds in
// single precision (3.4e38 per metre), whose images would be NaN beside
// the body. Refused for the body and for the scintillator, naming the
// material and its file; real matter is far within.
struct MatterCase {
  const char* name;
  // Kept as text because it is pasted into the JSON document as it stands, so the file holds
  // exactly this spelling.
  const char* fraction;  // of iron, the document's one entry
  double density;        // kg/m3
  bool refused;
};

// GoogleTest uses this operator to print a parameter, so listings and failures show the case's
// name instead of the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const MatterCase& c) { return os << c.name; }

// What counts is the product of fraction and density. In the last row each factor fits in a float,
// but 1e20 x 1e20 = 1e40 exceeds 3.4e38. The second row is accepted although its fraction is 1000
// and not 1: 1000 x 22590 is about 2.3e7, far within the range.
const MatterCase kMatter[] = {
    {"Iron", "1", 7874, false},
    {"FractionsOfAThousandTimesTheMass", "1000", 22590, false},
    {"FractionBeyondSinglePrecisionTimesTheDensity", "1e300", 1000, true},
    {"DensityBeyondSinglePrecisionTimesTheFraction", "1", 1e300, true},
    {"EachWithinTheirProductNot", "1e20", 1e20, true},
};

// Runs the same check for each row of kMatter, with the fixture's periodic table at hand to supply
// iron.
class MatterBeyondSinglePrecision : public SetUpErrors, public ::testing::WithParamInterface<MatterCase> {};

TEST_P(MatterBeyondSinglePrecision, IsRefusedNamingTheMaterialAndItsFile) {
  // A name of its own: a material read from a file is kept under its name.
  const std::string material = std::string("iron") + GetParam().name;
  kvr::test::TempDir folder;
  kvr::test::writeFile(folder.file(material),
                       R"({"type": "composed", "name": ")" + material +
                           R"(", "composition": [{"name": "Fe", "massFraction": )" + GetParam().fraction + "}]}");
  const elements::test::InWorkingFolder working(folder.path());
  World w = loaded();
  SampleComponent box = waterBox();
  box.objectSample.setMaterialFormula(material);
  // The density is set on the body and on the scintillator, not in the document, since the limit
  // applies to the fractions multiplied by the density of whoever uses the material.
  box.objectSample.density = GetParam().density;
  w.sampleComponents.push_back(box);
  w.detector.scintillator.formula = material;
  w.detector.scintillator.density = GetParam().density;
  const auto errors = w.getErrors();
  if (!GetParam().refused) {
    EXPECT_TRUE(errors.empty()) << keysOf(errors);
    return;
  }
  ASSERT_EQ(errors.size(), 2u) << keysOf(errors);
  // The part shared by both messages. It stops before the sum of the fractions, so the way that
  // number is printed is not fixed by this test.
  const std::string named =
      material + " (the material file " + working.path() + "/" + material + "): its mass fractions, summing to ";
  const std::string body = errors.at("objectSample.materialNameBox");
  EXPECT_EQ(body.find("Object Box: " + named), 0u) << body;
  EXPECT_NE(body.find("the most the renderer holds in single precision."), std::string::npos) << body;
  const std::string scintillator = errors.at("scintillator.formula");
  EXPECT_EQ(scintillator.find("Scintillator composition : " + named), 0u) << scintillator;
}

INSTANTIATE_TEST_SUITE_P(SetUpErrors, MatterBeyondSinglePrecision, ::testing::ValuesIn(kMatter),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(SetUpErrors, MaterialDocuments, ::testing::ValuesIn(elements::test::kBadMaterialDocuments),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Warnings: values a run computes with, named with their key.

// A tetrahedron, whole or without its last face, as a loaded mesh.
std::shared_ptr<Mesh> tetrahedron(bool closed) {
  auto mesh = std::make_shared<Mesh>();
  const glm::vec4 a(0, 0, 0, 1), b(1, 0, 0, 1), c(0, 1, 0, 1), d(0, 0, 1, 1);
  // The corners are ordered so that the faces point outwards and a shared edge runs in opposite
  // directions in its two faces. Dropping the last face, a d c, leaves its three edges with one
  // user each: an open surface.
  const std::vector<std::array<glm::vec4, 3>> faces = {{a, c, b}, {a, b, d}, {b, c, d}, {a, d, c}};
  for (size_t f = 0; f < (closed ? 4u : 3u); ++f) {
    // The index of the face's first point, taken before its three points are added: the third
    // face, for example, gets 6, 7 and 8.
    const uint32_t first = uint32_t(mesh->points.size());
    for (const glm::vec4& p : faces[f]) mesh->points.push_back(p);
    mesh->triangles.push_back({first, first + 1, first + 2});
  }
  mesh->loaded = true;
  return mesh;
}

struct WarningCase {
  const char* name;
  // Applied after the test has put a body named Box with a closed mesh into the world, so a row
  // may reach for sampleComponents[0].
  std::function<void(World&)> set;
  const char* key;  // empty: no warning
  // The beginning of the expected message; not looked at when the key is empty.
  const char* says;
};

// Rows with an empty key guard against warnings about sound values, the others against warnings
// that are missing or misplaced. A warning must not come with an error, so a row may not set a
// value that the checks for errors refuse.
const WarningCase kWarnings[] = {
    {"soundSetUp", [](World&) {}, "", ""},
    {"optimisedBands", [](World& w) { w.componentsStrategy = "Optimized"; }, "", ""},
    {"unknownBandStrategy", [](World& w) { w.componentsStrategy = "bogus"; }, "componentsStrategy",
     "componentsStrategy = \"bogus\": not \"Linear\" nor \"Optimized\"; the energy bands are optimised."},
    {"noBits", [](World& w) { w.detector.screen.encodingBits = 0; }, "screen.encodingBits",
     "screen.encodingBits = 0: a camera has 1 to 32 bits"},
    {"tooManyBits", [](World& w) { w.detector.screen.encodingBits = 64; }, "screen.encodingBits",
     "screen.encodingBits = 64: "},
    {"unknownDetector", [](World& w) { w.detector.name = "Nowhere 1x"; }, "detectorName",
     "detectorName = \"Nowhere 1x\": no detector of the catalogue has this name"},
    {"openMesh", [](World& w) { w.sampleComponents[0].objectSample.meshes.begin()->second = tetrahedron(false); },
     "mesh.a.stl", "Mesh a.stl is not a closed surface"},
    // Every edge used twice, yet no inside: one face and its copy.
    {"doubledFace",
     [](World& w) {
       auto mesh = tetrahedron(false);
       // Keeps the first face alone, with its three points, so that the points added next get the
       // indices 3, 4 and 5.
       mesh->triangles.resize(1);
       mesh->points.resize(3);
       // The copy swaps the first two corners and so faces the other way: a c b becomes c a b. Its
       // edges run against those of the original, so a check that merely pairs edges would take
       // the two faces for a closed surface. The braces copy the points before the vector grows.
       mesh->points.insert(mesh->points.end(), {mesh->points[1], mesh->points[0], mesh->points[2]});
       mesh->triangles.push_back({3, 4, 5});
       w.sampleComponents[0].objectSample.meshes.begin()->second = mesh;
     },
     "mesh.a.stl", "Mesh a.stl is not a closed surface: 1 of its 2 triangles coincide with another one;"},
    {"unknownRenderAlgorithm", [](World& w) { w.renderAlgorithm = 99; }, "renderAlgorithm",
     "renderAlgorithm = 99: only 0 is known; no computation uses the value."},
    {"yearsOfFrames", [](World& w) { w.accumulation = 2147483647; }, "accumulation",
     "accumulation = 2147483647: each image sums 2147483647 frames of "},
    {"aDayOfFrames",
     [](World& w) {
       // 86400 frames of 1 s make exactly one day of exposure for an image, which passes without a
       // warning; the row before shows a number of frames that does not.
       w.exposureTime = 1;
       w.accumulation = 86400;
     },
     "", ""},
    {"openSubComponentMesh",
     [](World& w) {
       // The hole gets a valid material, so its open mesh is the one thing to report. The key is
       // built from the mesh file's name, not from the body's.
       SampleSubComponent hole;
       hole.name = "Box#1";
       hole.objectSample.meshes[boost::filesystem::path("hole.stl")] = tetrahedron(false);
       hole.objectSample.setMaterialFormula("Al");
       w.sampleComponents[0].sampleSubComponents.push_back(hole);
     },
     "mesh.hole.stl", "Mesh hole.stl is not a closed surface"},
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

// Combines the fixture with a row of kWarnings; the test below adds the body that the rows alter.
class SetUpWarnings : public SetUpErrors, public ::testing::WithParamInterface<WarningCase> {};

TEST_P(SetUpWarnings, NameTheKeyAndLeaveNoError) {
  World w = loaded();
  SampleComponent box = waterBox();
  // The closed mesh replaces the empty one of waterBox, so the starting point gives no warning,
  // and it has to be in place before the row's function runs, since several rows replace this very
  // mesh.
  box.objectSample.meshes.begin()->second = tetrahedron(true);
  w.sampleComponents.push_back(box);
  GetParam().set(w);
  // Separates the two kinds of report: a value that brings a warning must leave the error map
  // empty, otherwise the run would be refused.
  EXPECT_TRUE(w.getErrors().empty()) << keysOf(w.getErrors());
  const auto warnings = w.getWarnings();
  if (std::string(GetParam().key).empty()) {
    EXPECT_TRUE(warnings.empty()) << keysOf(warnings);
    return;
  }
  // Exactly one entry is expected, so a row also fails when its value sets off a second,
  // unintended warning.
  ASSERT_EQ(warnings.size(), 1u) << keysOf(warnings);
  ASSERT_EQ(warnings.count(GetParam().key), 1u) << keysOf(warnings);
  EXPECT_EQ(warnings.at(GetParam().key).rfind(GetParam().says, 0), 0u) << warnings.at(GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(Table, SetUpWarnings, ::testing::ValuesIn(kWarnings),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
