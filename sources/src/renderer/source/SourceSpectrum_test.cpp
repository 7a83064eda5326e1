/*
 * Runs sourceCurve once per type on one set of parameters valid for all the models, and tells the
 * models apart by the size or content of their curves. The tables and the spectrum file are
 * written to a fresh resources folder before each test.
 */
#include "SourceSpectrum.h"

#include "SourceTestFiles_test.h"
#include "TubeTestTables_test.h"

#include <gtest/gtest.h>

namespace {

class SourceDispatch : public ::testing::Test {
protected:
  kvr::test::ResourcesDir resources;
  SourceParameters source;

  void SetUp() override {
    resources.tube("reflexionTube", "Tube", kvr::test::indexedTubeTable(TubeKind::Reflection));
    resources.tube("transmissionTube", "Tube", kvr::test::indexedTubeTable(TubeKind::Transmission));
    source.name = resources.spectrum(kvr::test::uniqueSpectrumName("dispatch"), "energy 1\n1000 3\n2000 4\n");
    source.gap = 1.0;
    source.multiplier = 2.0;
    source.voltage = 30000.0;
    source.anodeCompound = "Tube";
    source.anodeAngle = 10.0;
    source.anodeThickness = 10.0;
    source.energy = 20000.0;
    source.sigmaEnergy = 100.0;
  }
  // Changes only the type, so calls can follow one another within a test.
  std::optional<SourceCurve> curve(int type) {
    source.type = type;
    return sourceCurve(source, 1.0, resources.path());
  }
};

TEST_F(SourceDispatch, EachTypeRunsItsModel) {
  // The file's samples 3 and 4 times the multiplier 2.
  EXPECT_EQ(curve(0)->spectrum, (std::vector<float>{6.f, 8.f}));
  // Samples start at 500 eV in steps of 500, so 30000 V is the 60th and the cut keeps one more,
  // 30500.
  EXPECT_EQ(curve(1)->energies.size(), 61u);  // tube cut after 30 kV
  EXPECT_EQ(curve(3)->energies.size(), 61u);
  EXPECT_EQ(curve(4)->energies.size(), 1000u);
  EXPECT_FALSE(curve(7).has_value());
  EXPECT_FALSE(curve(-1).has_value());
}

TEST_F(SourceDispatch, ReflectionTypesOneAndTwoAreTheSameModel) {
  const SourceCurve one = *curve(1);
  const SourceCurve two = *curve(2);
  EXPECT_EQ(one.spectrum, two.spectrum);
  EXPECT_EQ(one.flux, two.flux);
  // Guards against both tube kinds reading the same table folder.
  EXPECT_NE(one.spectrum, curve(3)->spectrum);
}

TEST(SourceTypes, TubeKindsAndModels) {
  EXPECT_EQ(tubeKindOf(1), TubeKind::Reflection);
  EXPECT_EQ(tubeKindOf(2), TubeKind::Reflection);
  EXPECT_EQ(tubeKindOf(3), TubeKind::Transmission);
  EXPECT_FALSE(tubeKindOf(0).has_value());
  EXPECT_FALSE(tubeKindOf(4).has_value());
  EXPECT_TRUE(hasSourceModel(0) && hasSourceModel(4));
  EXPECT_FALSE(hasSourceModel(5));
}

}  // namespace
