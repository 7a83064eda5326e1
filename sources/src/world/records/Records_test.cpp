/*
 * Checks how the detector, source and filter records and their parts read and write JSON, and the
 * rules that tie some members together. Most cases read a small object into a default record,
 * which shows whether an absent key resets its member or leaves it alone. Round trips write a
 * record, read it into a new one and compare. Since equality ignores some members, those are
 * compared one by one or through the written JSON.
 */
#include "Detector.h"
#include "Filter.h"
#include "Source.h"
#include "common/testsupport/TempDir.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Text that does not parse gives an empty object and no error, so a typing mistake in a case looks
// like missing keys.
QJsonObject parse(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

template <class Record>
QJsonObject written(const Record& record) {
  QJsonObject json;
  record.write(json);
  return json;
}

// One JSON object read into a default record, then one double member checked.
template <class Record>
struct DoubleCase {
  const char* json;
  // A pointer to member lets one table check different members of the same record type.
  double Record::*member;
  double expected;
};

template <class Record>
void checkDoubleCases(const std::vector<DoubleCase<Record>>& cases) {
  for (const auto& c : cases) {
    // A new record for each case, so a value read by one cannot pass for the default in the next.
    Record record;
    EXPECT_TRUE(record.read(parse(c.json)));
    EXPECT_EQ(record.*(c.member), c.expected) << c.json;
  }
}

TEST(RecordJson, ScreenKeysIncludingOlderOnes) {
  // "pixelSize" sets both axes and a key for one axis overrides it: 5e-5 with "pixelSize_Y" 2e-5
  // gives 5e-5 and 2e-5. Likewise "countsPerElectron" wins over the older "countPerElectron". A
  // text or null converts to 0, while an absent key keeps the default, such as 0.55.
  checkDoubleCases<Screen>({
      {R"({"pixelSize": 5e-5})", &Screen::pixelSize_X, 5e-5},
      {R"({"pixelSize": 5e-5})", &Screen::pixelSize_Y, 5e-5},
      {R"({"pixelSize": 5e-5, "pixelSize_Y": 2e-5})", &Screen::pixelSize_X, 5e-5},
      {R"({"pixelSize": 5e-5, "pixelSize_Y": 2e-5})", &Screen::pixelSize_Y, 2e-5},
      {R"({"countPerElectron": 0.5})", &Screen::countsPerElectron, 0.5},
      {R"({"countPerElectron": 0.5, "countsPerElectron": 0.25})", &Screen::countsPerElectron, 0.25},
      {R"({"maxCount": "many"})", &Screen::maxCount, 0.0},
      {R"({"maxCount": null})", &Screen::maxCount, 0.0},
      {R"({})", &Screen::quantumEfficiency, 0.55},
  });
  // 12.5 is not a whole number and converts to 0 instead of being rounded. An absent key leaves
  // the default of 12 bits.
  for (const auto& [json, bits] : std::vector<std::pair<const char*, int>>{
           {R"({"encodingBits": 12.5})", 0}, {R"({"encodingBits": 14})", 14}, {R"({})", 12}}) {
    Screen screen;
    screen.read(parse(json));
    EXPECT_EQ(screen.encodingBits, bits) << json;
  }
}

TEST(RecordJson, ScreenWritesSquarePitchFromXAndNeverOlderKey) {
  Screen screen;
  screen.pixelSize_X = 1e-4;
  screen.pixelSize_Y = 2e-4;
  const QJsonObject json = written(screen);
  EXPECT_EQ(json["pixelSize"].toDouble(), 1e-4);
  EXPECT_FALSE(json.contains("countPerElectron"));
  // The count also catches a key added to or dropped from the written form.
  EXPECT_EQ(json.size(), 12);
}

// An absent multiplier, gap, dim_x, type or name is reset, while voltage, anodeAngle and
// anodeCompound keep their defaults. A key moved from one group to the other would change how
// incomplete files load.
TEST(RecordJson, SourceAlwaysKeysResetWhenMissing) {
  checkDoubleCases<Source>({
      {R"({})", &Source::multiplier, 0.0},
      {R"({})", &Source::gap, 0.0},
      {R"({})", &Source::dim_x, 0.0},
      {R"({})", &Source::voltage, 100000.0},
      {R"({})", &Source::anodeAngle, 15.0},
      {R"({"voltage": 40000, "power": 12})", &Source::voltage, 40000.0},
      {R"({"voltage": 40000, "power": 12})", &Source::power, 12.0},
  });
  Source source;
  source.read(QJsonObject{});
  EXPECT_EQ(source.type, 0);
  EXPECT_EQ(source.name, "");
  EXPECT_EQ(source.anodeCompound, "Tungsten");
}

// The tube's power rule against P = U * I: 100 kV and 100 uA make 10 W.
struct TubeCase {
  const char* name;
  double power;       // W before (> 0: held)
  double multiplier;  // uA before
  std::function<void(Source&)> change;
  double powerAfter;
  double multiplierAfter;
};

// Volts times microamperes times 1e-6 gives watts. Holding 10 W at 50 kV needs 200 uA, 25 W at 100
// kV needs 250 uA, and 100 kV at 40 uA makes 4 W. Letting go of 10 W at 100 kV leaves 100 uA,
// whatever multiplier was stored before (7 here), and sets the power to -1.
const TubeCase kTubeCases[] = {
    {"held power, voltage halved: the current doubles", 10, 100, [](Source& s) { s.setVoltage(50000); }, 10, 200},
    {"current mode, voltage halved: the current stays", -1, 100, [](Source& s) { s.setVoltage(50000); }, -1, 100},
    {"no power set yet counts as current mode", 0, 100, [](Source& s) { s.setVoltage(50000); }, 0, 100},
    {"new power sets the current", 10, 100, [](Source& s) { s.setPower(25); }, 25, 250},
    {"holding takes the power of current and voltage", -1, 40, [](Source& s) { s.holdPower(true); }, 4, 40},
    {"letting go keeps the current of the held power", 10, 7, [](Source& s) { s.holdPower(false); }, -1, 100},
    {"letting go in current mode changes nothing", -1, 40, [](Source& s) { s.holdPower(false); }, -1, 40},
};

TEST(SourceTube, PowerIsVoltageTimesCurrentAndTheHeldOneStays) {
  for (const TubeCase& c : kTubeCases) {
    SCOPED_TRACE(c.name);
    Source source;
    // Members are assigned directly, because the setters would already apply the power rule and
    // alter the starting state.
    source.voltage = 100000;
    source.power = c.power;
    source.multiplier = c.multiplier;
    c.change(source);
    EXPECT_DOUBLE_EQ(source.power, c.powerAfter);
    EXPECT_DOUBLE_EQ(source.multiplier, c.multiplierAfter);
    EXPECT_EQ(source.holdsPower(), c.powerAfter > 0);
  }
}

TEST(RecordJson, FilterEmptyObjectGivesBlankFilter) {
  Filter filter;
  filter.read(QJsonObject{});
  EXPECT_EQ(filter.name, "");
  EXPECT_EQ(filter.length, 0.0);
  EXPECT_EQ(filter.density, 0.0);
}

TEST(RecordJson, LensTakesStoredApertureAndStrictBool) {
  Lens lens;
  lens.read(parse(R"({"numericalAperture": 0.3, "Fnumber": 2, "directCoupling": 1})"));
  EXPECT_EQ(lens.numericalAperture, 0.3);
  EXPECT_EQ(lens.Fnumber, 2.0);
  // The F-number is 1 / (2 * aperture), here 1 / 0.6. The stored aperture wins over the Fnumber of
  // 2, which is still kept as read. For directCoupling, the number 1 is not a JSON boolean and
  // gives false.
  EXPECT_EQ(lens.getFnumber(), 1.0 / 0.6);
  EXPECT_FALSE(lens.directCoupling);
  EXPECT_EQ(lens.magnification, 1.0);
}

TEST(RecordJson, NonAsciiNamesSurviveUtf8) {
  Scintillator s;
  // The bytes are the UTF-8 forms of a micro sign and an accented e; a conversion through Latin-1
  // would change them.
  s.name = "CsI \xC2\xB5m-n\xC3\xA9";
  Scintillator back;
  back.read(written(s));
  EXPECT_EQ(back.name, s.name);
}

// Setting F-number 2 gives an aperture of 1 / (2 * 2) = 0.25. Setting the aperture clears the
// entered Fnumber to 0, and getFnumber() then works it out from the aperture.
TEST(LensAperture, SettersKeepTheInvariant) {
  Lens lens;
  lens.setFnumber(2.0);
  EXPECT_EQ(lens.numericalAperture, 0.25);
  EXPECT_EQ(lens.getFnumber(), 2.0);
  lens.setNumericalAperture(0.25);
  EXPECT_EQ(lens.Fnumber, 0.0);
  EXPECT_EQ(lens.getFnumber(), 2.0);
}

Detector unusualDetector() {
  Detector d;
  d.name = "Bench";
  d.pos_x = 0.01;
  d.pos_y = -0.02;
  d.thickness = 1.5e-5;
  d.scintillator = Scintillator{"LuAG", "Lu3Al5O12", 6730.0, 25.0, 1.84};
  d.lens.name = "10x";
  d.lens.setFnumber(1.4);
  d.lens.magnification = 10.0;
  d.lens.transmission = 0.8;
  d.lens.directCoupling = false;
  d.screen.name = "cam";
  d.screen.pixelSize_X = 6.5e-6;
  d.screen.pixelSize_Y = 6.6e-6;
  d.screen.darkCountOffset = 100.0;
  d.screen.darkElectronPerSeconds = 0.5;
  d.screen.readoutDeviation = 1.6;
  d.screen.encodingBits = 16;
  d.screen.maxCount = 65535.0;
  d.screen.countsPerElectron = 2.17;
  d.screen.quantumEfficiency = 0.72;
  d.screen.effectivePixelSurface = 0.9;
  // The Curve model is used because its samples are written to JSON; a model curve would be
  // rebuilt on reading and would not test them.
  d.mtf.model = MTF::Curve;
  d.mtf.data = {1.0f, 0.7f, 0.1f};
  d.mtf.Fs = 0.1;
  return d;
}

TEST(RecordJson, WriteThenReadReproducesEveryMember) {
  const Detector d = unusualDetector();
  Detector back;
  EXPECT_TRUE(back.read(written(d)));
  EXPECT_EQ(back, d);
  // Positions and the entered Fnumber are ignored by equality, so the comparison above would not
  // notice their loss.
  EXPECT_EQ(back.pos_x, d.pos_x);
  EXPECT_EQ(back.pos_y, d.pos_y);
  EXPECT_EQ(back.lens.Fnumber, d.lens.Fnumber);

  Source source;
  source.type = 3;
  source.name = "tube";
  source.power = 8.0;
  source.anodeThickness = 2.5;
  source.relativeVoltageRipple = 0.01;
  source.sigmaEnergy = 12.0;
  Source sourceBack;
  sourceBack.read(written(source));
  // Comparing the two written objects covers the members that Source writes, without naming each
  // one.
  EXPECT_EQ(written(sourceBack), written(source));
}

TEST(RecordJson, DetectorMissingPiecesKeepValuesButThicknessResets) {
  Detector d = unusualDetector();
  // Absent nested objects and positions leave the old values in place, but an absent thickness
  // becomes 0. Reading a partial object over an existing detector is therefore not a pure merge.
  d.read(parse(R"({"name": "Other"})"));
  EXPECT_EQ(d.name, "Other");
  EXPECT_EQ(d.scintillator.formula, "Lu3Al5O12");
  EXPECT_EQ(d.lens.magnification, 10.0);
  EXPECT_EQ(d.pos_x, 0.01);
  EXPECT_EQ(d.thickness, 0.0);
}

TEST(RecordJson, DetectorWithBadMtfFileThrowsAfterReadingOtherKeys) {
  kvr::test::TempDir dir;
  // Three fields on a line make the curve file invalid, so the load throws.
  kvr::test::writeFile(dir.file("bad.csv"), "0;1;2\n");
  QJsonObject json = written(unusualDetector());
  json["name"] = "Broken";
  json["mtf"] = QJsonObject{{"model", 3}, {"filename", QString::fromStdString(dir.file("bad.csv"))}};
  Detector d;
  EXPECT_THROW(d.read(json), std::invalid_argument);
  // The curve must be read after the other keys: when its file is refused, the name, the screen
  // and the thickness have already been taken from the JSON. A caller that catches the exception
  // holds a partly updated detector.
  EXPECT_EQ(d.name, "Broken");
  EXPECT_EQ(d.screen.countsPerElectron, 2.17);
  EXPECT_EQ(d.thickness, 1.5e-5);
}

TEST(RecordEquality, IgnoresEntryFormsAndPositionsButNotNaN) {
  Lens a, b;
  b.Fnumber = 3.0;
  EXPECT_EQ(a, b);
  Detector d1 = unusualDetector(), d2 = d1;
  // Two detectors that differ only in position are equal, but a different thickness separates
  // them.
  d2.pos_x = 5.0;
  d2.pos_y = 6.0;
  EXPECT_EQ(d1, d2);
  d2.thickness = 2e-5;
  EXPECT_NE(d1, d2);
  Screen nan;
  // NaN is unequal to itself, so a screen holding one differs even from its copy, while 0.0 and
  // -0.0 compare equal.
  nan.maxCount = std::nan("");
  const Screen copy = nan;
  EXPECT_FALSE(nan == copy);
  Scintillator zero, negativeZero;
  zero.gain = 0.0;
  negativeZero.gain = -0.0;
  EXPECT_EQ(zero, negativeZero);
}

}  // namespace
