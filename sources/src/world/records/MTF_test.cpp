/*
 * Checks the MTF record from its curve to its filter, its JSON form and its equality. Model curves
 * are compared with closed formulas written separately here, and filters with values worked out by
 * hand in FFT order. Records with a hand-made curve come from curveRecord(), which bypasses
 * setModel() and so can hold a step or a sample no model would produce. The JSON tests depend on
 * which models store their samples and which rebuild them on reading. The write tests compare bit
 * patterns, so that a NaN can be matched too.
 */
#include "MTF.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

const double kPi = 3.14159265358979323846;

// Independent forms of the two model curves at frequency f (cycles per pixel).
double lorentzian(double width, double f) {
  // For a width of 2 pixels c is about 9.065, so at f = 0.5 the curve is 1 / (1 + 20.54) = 0.0464,
  // the value the one-dimensional filter test expects.
  const double c = width * kPi / std::log(2.0);
  return 1.0 / (1.0 + f * f * c * c);
}

// A Gaussian's full width at half maximum is about 2.355 times its sigma, and its transform is a
// Gaussian of sigma 1 / (2 pi sigma). A width of 2 gives 1 / (0.8493 * 2 pi) = 0.187405.
double gaussianSigma(double fwhm) { return 1.0 / ((fwhm / 2.355) * 2.0 * kPi); }

double gaussian(double fwhm, double f) {
  const double s = gaussianSigma(fwhm);
  return std::exp(-f * f / (2.0 * s * s));
}

// Relative to b, which must therefore be the expected value and not zero.
double relErr(double a, double b) { return std::abs(a - b) / std::abs(b); }

// Sets the members directly and never calls update(), so the given samples and step stay as they
// are, even a step of 0.
MTF curveRecord(std::vector<float> data, double Fs) {
  MTF mtf;
  mtf.model = MTF::Curve;
  mtf.data = std::move(data);
  mtf.Fs = Fs;
  return mtf;
}

TEST(MTFModels, DefaultIsTwoPixelLorentzian) {
  const MTF mtf;
  EXPECT_EQ(mtf.model, MTF::Lorentzian);
  ASSERT_EQ(mtf.param, std::vector<double>{2.0});
  ASSERT_EQ(mtf.data.size(), 500u);
  // The samples span f * c from 0 in steps of 20 / 500 = 0.04, with c as in lorentzian(). Sample
  // 10 is at 0.4, giving 1 / 1.16 = 0.86207, and sample 100 at 4, giving 1 / 17 = 0.058824.
  EXPECT_TRUE(relErr(mtf.Fs, 20.0 / (500.0 * 2.0 * kPi / std::log(2.0))) < 1e-6) << mtf.Fs;
  EXPECT_TRUE(std::abs(mtf.Fs - 0.0044127) < 1e-7);
  EXPECT_EQ(mtf.data[0], 1.0f);
  for (int k : {10, 100, 250, 499}) {
    EXPECT_TRUE(relErr(mtf.data[k], lorentzian(2.0, k * mtf.Fs)) < 1e-5) << k;
  }
  EXPECT_TRUE(std::abs(mtf.data[10] - 0.86207) < 1e-5);
  EXPECT_TRUE(std::abs(mtf.data[100] - 0.058824) < 1e-6);
  EXPECT_TRUE(std::abs(mtf.data[499] - 0.0025037) < 1e-7);
}

TEST(MTFModels, GaussianWidthOnlyScalesTheStep) {
  MTF mtf;
  mtf.setModel(MTF::Gaussian, {2.0});
  ASSERT_EQ(mtf.data.size(), 500u);
  // Five sigma are spread over 500 samples, so sample 100 lies at exactly one sigma: exp(-0.5) =
  // 0.60653. This holds for any positive width, which is why the samples below stay identical when
  // the width goes from 2 to 7 and only Fs changes.
  EXPECT_TRUE(relErr(mtf.Fs, gaussianSigma(2.0) * 5.0 / 500.0) < 1e-12);
  EXPECT_TRUE(std::abs(mtf.Fs - 0.00187405) < 1e-8);
  EXPECT_TRUE(std::abs(mtf.data[100] - 0.60653) < 1e-5);
  for (int k : {0, 37, 100, 499}) {
    EXPECT_TRUE(relErr(mtf.data[k], gaussian(2.0, k * mtf.Fs)) < 1e-5) << k;
  }
  const std::vector<float> twoPixels = mtf.data;
  mtf.setParameters({7.0});
  EXPECT_EQ(mtf.data, twoPixels);
  EXPECT_TRUE(relErr(mtf.Fs, gaussianSigma(7.0) / 100.0) < 1e-12);
}

// The flag tells a missing parameter, which is reported on stderr, from a width of zero or less,
// which empties the curve silently.
struct BadParameterCase {
  int model;
  std::vector<double> params;
  bool warns;
};

class MTFBadParameter : public ::testing::TestWithParam<BadParameterCase> {};

// A width that is not positive (or missing) leaves no curve and keeps the step.
TEST_P(MTFBadParameter, EmptiesCurveAndKeepsStep) {
  MTF mtf;
  // A step no model call here would compute, so a recomputed one would be noticed.
  mtf.Fs = 0.125;
  // The capture must start before setModel() and end right after it, so that the text compared
  // below is what that call printed.
  testing::internal::CaptureStderr();
  mtf.setModel(GetParam().model, GetParam().params);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(mtf.data.empty());
  EXPECT_EQ(mtf.Fs, 0.125);
  EXPECT_EQ(err, GetParam().warns ? "ERROR, MTF parameters not initialised !" : "");
  EXPECT_TRUE(mtf.getFilter(3, 3, 1.0, 1.0).empty());
}

// The None model takes the same path to an empty curve although its parameter is positive, and
// prints nothing.
INSTANTIATE_TEST_SUITE_P(Cases, MTFBadParameter,
                         ::testing::Values(BadParameterCase{MTF::Lorentzian, {}, true},
                                           BadParameterCase{MTF::Gaussian, {}, true},
                                           BadParameterCase{MTF::Lorentzian, {0.0}, false},
                                           BadParameterCase{MTF::Gaussian, {-1.5}, false},
                                           BadParameterCase{MTF::None, {2.0}, false}));

TEST(MTFModels, HeldCurveSurvivesUpdateForModelFourAndAbove) {
  for (int model : {4, 9}) {
    MTF mtf = curveRecord({1.0f, 0.5f}, 0.3);
    // The model is changed without setModel(), so update() is the one call that could touch the
    // curve.
    mtf.model = model;
    mtf.update();
    EXPECT_EQ(mtf.data, (std::vector<float>{1.0f, 0.5f}));
    EXPECT_EQ(mtf.Fs, 0.3);
  }
}

TEST(MTFFilter, OneDimensionalFilterUsesFftFrequencyOrder) {
  const MTF mtf;
  const std::vector<float> filter = mtf.getFilter(4, 1, 1.0, 1.0);
  ASSERT_EQ(filter.size(), 4u);
  EXPECT_EQ(filter[0], 1.0f);
  // With n = 4 half is 2, so index 2 maps to (2 + 2) % 4 - 2 = -2, frequency -0.5, and index 3 to
  // -1. The curve is looked up by the length of the frequency vector, so the sign has no effect
  // and entries 1 and 3 are equal. The tolerance leaves room for linear interpolation between
  // samples.
  const double frequencies[] = {0.0, 0.25, -0.5, -0.25};
  for (int i = 1; i < 4; ++i) {
    EXPECT_TRUE(std::abs(filter[i] - lorentzian(2.0, frequencies[i])) < 2e-4) << i;
  }
  EXPECT_EQ(filter[1], filter[3]);
  EXPECT_TRUE(std::abs(filter[2] - 0.0464) < 1e-4) << filter[2];
}

TEST(MTFFilter, TwoDimensionalLayoutIsXFastestWithPixelSizes) {
  MTF mtf;
  mtf.setModel(MTF::Gaussian, {1.5});
  // Different sizes and pixel sizes per axis make a swap of x and y visible: the frequency step is
  // 1 / 5 = 0.2 along x and 1 / (3 * 2) = 0.1667 along y.
  const std::size_t nx = 5, ny = 3;
  const double px = 1.0, py = 2.0;
  const std::vector<float> filter = mtf.getFilter(nx, ny, px, py);
  ASSERT_EQ(filter.size(), nx * ny);
  const int kx[] = {0, 1, 2, -2, -1};
  const int ky[] = {0, 1, -1};
  for (std::size_t j = 0; j < ny; ++j) {
    for (std::size_t i = 0; i < nx; ++i) {
      const double fx = kx[i] / (nx * px), fy = ky[j] / (ny * py);
      const double expected = gaussian(1.5, std::hypot(fx, fy));
      EXPECT_TRUE(std::abs(filter[i + nx * j] - expected) < 1e-4) << i << "," << j;
    }
  }
}

// Positions on the curve are f / Fs. For the two-sample curve, |f| = 0.5 gives position 2, which
// is not below the size 2, so the entry stays 0. At 0.25 the last sample is used as it is: 1 / 2 =
// 0.5. For the three-sample curve, 0.25 / 0.5 = 0.5 gives 1 - 0.5 * 0.5 = 0.75.
TEST(MTFFilter, NormalisedByZeroFrequencyAndZeroBeyondCurve) {
  const MTF mtf = curveRecord({2.0f, 1.0f}, 0.25);
  EXPECT_EQ(mtf.getFilter(1, 1, 1.0, 1.0), std::vector<float>{1.0f});
  // Frequencies 0, 0.25 (last sample), -0.5 (beyond), -0.25.
  EXPECT_EQ(mtf.getFilter(4, 1, 1.0, 1.0), (std::vector<float>{1.0f, 0.5f, 0.0f, 0.5f}));
  // Halfway between samples: linear interpolation.
  const MTF three = curveRecord({1.0f, 0.5f, 0.25f}, 0.5);
  EXPECT_EQ(three.getFilter(4, 1, 1.0, 1.0)[1], 0.75f);
}

// Dividing by the zero step gives NaN at frequency 0 and infinity elsewhere, and both are rejected
// by the lookup. Even the first entry therefore stays 0 instead of being set to 1.
TEST(MTFFilter, ZeroStepGivesAllZeroFilter) {
  const MTF mtf = curveRecord({1.0f, 0.5f}, 0.0);
  EXPECT_EQ(mtf.getFilter(3, 2, 1.0, 1.0), std::vector<float>(6, 0.0f));
}

TEST(MTFFilter, AutomaticSizeIsRefused) {
  const MTF mtf;
  // The largest size_t stands for an automatic size and must be caught before nx * ny is used to
  // allocate the filter.
  EXPECT_THROW(mtf.getFilter(std::numeric_limits<std::size_t>::max(), 3, 1.0, 1.0), std::invalid_argument);
}

TEST(MTFJson, ModelCurvesAreNotSavedAndComeBackOnRead) {
  MTF mtf;
  mtf.setModel(MTF::Gaussian, {3.0});
  QJsonObject json;
  mtf.write(json);
  // QJsonObject returns its keys sorted, so the list can be compared directly. With "data" and
  // "Fs" absent, the equality below shows that read() rebuilt the curve from the model and its
  // parameter.
  EXPECT_EQ(json.keys(), (QStringList{"filename", "model", "param"}));
  MTF back;
  ASSERT_TRUE(back.read(json));
  EXPECT_EQ(back, mtf);
  EXPECT_EQ(back.hash(), mtf.hash());
}

TEST(MTFJson, HeldCurveRoundTripsExactly) {
  // Samples such as 0.3f have no short decimal form, but a float widens to double and narrows back
  // without loss. The step is a double and must not be rounded to single precision on the way.
  const MTF mtf = curveRecord({1.0f, 0.3f, 1e-7f}, 0.0123456789);
  QJsonObject json;
  mtf.write(json);
  ASSERT_TRUE(json.contains("data") && json.contains("Fs"));
  MTF back;
  back.read(json);
  EXPECT_EQ(back, mtf);
}

TEST(MTFJson, ParametersPassThroughSinglePrecision) {
  MTF mtf;
  // 0.1 rounded to a float and widened again is 0.10000000149011612. Later writes must give this
  // same number, so a saved record does not drift.
  mtf.read(QJsonObject{{"model", 1}, {"param", QJsonArray{0.1}}});
  ASSERT_EQ(mtf.param.size(), 1u);
  EXPECT_EQ(mtf.param[0], 0.10000000149011612);
  QJsonObject json;
  mtf.write(json);
  EXPECT_EQ(json["param"].toArray()[0].toDouble(), 0.10000000149011612);
  // An empty array keeps the parameters.
  mtf.read(QJsonObject{{"param", QJsonArray{}}});
  EXPECT_EQ(mtf.param.size(), 1u);
}

TEST(MTFJson, DataFileModelWithoutFileKeepsStoredCurve) {
  MTF mtf;
  // An empty file name makes the load do nothing, so the curve stored in the JSON is what remains.
  mtf.read(QJsonObject{{"model", 3}, {"data", QJsonArray{1.0, 0.5}}, {"Fs", 0.2}, {"filename", ""}});
  EXPECT_EQ(mtf.data, (std::vector<float>{1.0f, 0.5f}));
  EXPECT_EQ(mtf.Fs, 0.2);
}

TEST(MTFJson, DataFileModelWithMissingFileThrows) {
  MTF mtf;
  const QJsonObject json{{"model", 3}, {"filename", "/nonexistent/curve.csv"}};
  try {
    mtf.read(json);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "MTF file /nonexistent/curve.csv cannot be opened: No such file or directory. Choose an "
                           "MTF file that exists, or another PSF model.");
  }
  // The model is already taken over when the load throws, while the default curve is still there:
  // a failed read() does not roll the record back.
  EXPECT_EQ(mtf.model, 3);
  EXPECT_EQ(mtf.data.size(), 500u);
}

// What the record writes, as numbers bit for bit (a NaN sample included).
std::vector<std::uint64_t> writtenBits(const MTF& mtf, const char* key) {
  // Bits are compared because NaN is unequal to itself and -0.0 equals 0.0. A missing key gives an
  // empty list here, the same as an empty array.
  QJsonObject json;
  mtf.write(json);
  std::vector<std::uint64_t> bits;
  for (const QJsonValue v : json.value(key).toArray()) {
    const double d = v.toDouble();
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    bits.push_back(b);
  }
  return bits;
}

// Widens a float to double before taking its bits, so that its pattern can be compared with the
// double read from JSON.
template <class Number>
std::vector<std::uint64_t> bitsOf(const std::vector<Number>& numbers) {
  std::vector<std::uint64_t> bits;
  for (const Number n : numbers) {
    const double d = n;
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    bits.push_back(b);
  }
  return bits;
}

// A plain function pointer is enough, since the lambdas in the table capture nothing.
struct CurveEdit {
  const char* name;
  void (*edit)(MTF&);
};

// Each edit changes the curve or the parameters between two writes of the
// same record, and of a copy: the second write holds the record's values
// then, never those written before. The curve and the parameters are long
// lists, whose arrays are kept and handed out again while they hold the same
// numbers.
const CurveEdit kCurveEdits[] = {
    {"one sample", [](MTF& m) { m.data[1] = 0.25f; }},
    {"a sample added", [](MTF& m) { m.data.push_back(0.125f); }},
    {"the curve emptied", [](MTF& m) { m.data.clear(); }},
    {"a sample made not a number", [](MTF& m) { m.data[2] = std::nanf(""); }},
    {"a sample's last bit", [](MTF& m) { m.data[1] = std::nextafter(0.5f, 1.0f); }},
    {"a parameter", [](MTF& m) { m.param[0] = 3.5; }},
    {"a parameter added", [](MTF& m) { m.param.push_back(7.0); }},
};

// GoogleTest finds this by argument lookup and prints the edit's name in place of raw bytes.
void PrintTo(const CurveEdit& edit, std::ostream* os) { *os << edit.name; }

class MTFWriteAfterAnEdit : public ::testing::TestWithParam<CurveEdit> {};

TEST_P(MTFWriteAfterAnEdit, WritesTheValuesOfThatMoment) {
  // The list is long so that its array is of the kind that is kept. The first samples differ from
  // the rest and from the values the edits assign; samples[1] must be 0.5, because one edit moves
  // it to the next float above 0.5.
  std::vector<float> samples(5000, 0.125f);
  samples[0] = 1.0f;
  samples[1] = 0.5f;
  samples[2] = 0.3f;
  samples[3] = 0.0f;
  MTF mtf = curveRecord(samples, 0.1);
  mtf.param.assign(5000, 2.0);
  QJsonObject first;
  // This write comes before the copy and the edits, so there are earlier arrays that a later write
  // could wrongly hand out. They stay alive in this object until the test ends.
  mtf.write(first);
  MTF copy = mtf;
  GetParam().edit(copy);
  EXPECT_EQ(writtenBits(copy, "data"), bitsOf(copy.data));
  EXPECT_EQ(writtenBits(copy, "param"), bitsOf(copy.param));
  // Checked between the two edits: writing the changed copy must not affect what the untouched
  // record writes.
  EXPECT_EQ(writtenBits(mtf, "data"), bitsOf(mtf.data)) << "the record copied from keeps its own";
  EXPECT_EQ(writtenBits(mtf, "param"), bitsOf(mtf.param));
  GetParam().edit(mtf);
  EXPECT_EQ(writtenBits(mtf, "data"), bitsOf(mtf.data));
  EXPECT_EQ(writtenBits(mtf, "param"), bitsOf(mtf.param));
}

INSTANTIATE_TEST_SUITE_P(Edits, MTFWriteAfterAnEdit, ::testing::ValuesIn(kCurveEdits), [](const auto& info) {
  std::string name = info.param.name;
  // GoogleTest accepts only letters, digits and underscores in these names, so "a sample's last
  // bit" becomes "a_sample_s_last_bit".
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

TEST(MTFEquality, NaNNeverEqualAndSignedZeroHashesAlike) {
  MTF a;
  MTF b = a;
  EXPECT_EQ(a, b);
  b.filename = "x.csv";
  EXPECT_NE(a, b);
  EXPECT_NE(a.hash(), b.hash());

  // One NaN sample makes a record unequal even to its own copy, so equality cannot be used to
  // detect an unchanged record of this kind.
  MTF nan = curveRecord({1.0f, std::nanf("")}, 0.1);
  const MTF copy = nan;
  EXPECT_FALSE(nan == copy);

  // Records that compare equal must hash alike. The two zeros differ in their sign bit, so the
  // hash has to treat them as one value.
  MTF plus = curveRecord({1.0f}, 0.1), minus = plus;
  plus.param = {0.0};
  minus.param = {-0.0};
  EXPECT_EQ(plus, minus);
  EXPECT_EQ(plus.hash(), minus.hash());
}

}  // namespace
