// The wave screen's Fresnel projection against the analytic propagation of a
// cosine grating, and its intensity picture.

#include "WaveScreen.h"

#include "common/testsupport/AtAName.h"
#include "common/testsupport/TempDir.h"
#include "common/testsupport/Watchdog.h"

#include <boost/filesystem/operations.hpp>

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>

namespace {

const double pi = 3.14159265358979323846;

struct GratingCase {
  const char* name;
  double epsilon;   // modulation depth of the amplitude
  double phaseTurn; // pi lambda z f^2, in radians
};

std::ostream& operator<<(std::ostream& os, const GratingCase& c) { return os << c.name; }

class FresnelProjection : public testing::TestWithParam<GratingCase> {};

// psi = 1 + e cos(2 pi f x) becomes 1 + e exp(-i phi) cos(2 pi f x) with
// phi = pi lambda z f^2, so I = 1 + 2 e cos(phi) cos(2 pi f x) + e^2 cos^2(2 pi f x).
TEST_P(FresnelProjection, PropagatesACosineGratingAnalytically) {
  const GratingCase k = GetParam();
  const int width = 64, height = 4, period = 16;
  const double pixel = 1e-6, lambda = 1e-10, f = 1.0 / (period * pixel);
  const double z = k.phaseTurn / (pi * lambda * f * f);
  WaveScreen screen(width, height, false);
  std::vector<kiss_fft_cpx> samples;
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c)
      samples.push_back(kiss_fft_cpx{float(1.0 + k.epsilon * std::cos(2 * pi * c / period)), 0.0f});
  screen.wave.setIm(samples);
  screen.project(2 * z, 2 * z, lambda, pixel, pixel);  // reduced distance z
  const std::vector<kiss_fft_cpx> out = screen.wave.getData();
  double worst = 0.0;
  for (int c = 0; c < width; ++c) {
    const double g = std::cos(2 * pi * c / period);
    const double want = 1.0 + 2.0 * k.epsilon * std::cos(k.phaseTurn) * g + k.epsilon * k.epsilon * g * g;
    const double err = std::fabs(out[size_t(c + width)].r - want) + std::fabs(out[size_t(c + width)].i);
    if (!(err <= worst)) worst = err;
  }
  EXPECT_TRUE(worst < 2e-5) << worst;
}

INSTANTIATE_TEST_SUITE_P(Cases, FresnelProjection,
                         testing::Values(GratingCase{"uniformWaveStaysUniform", 0.0, 1.0},
                                         GratingCase{"quarterTurn", 0.2, pi / 2},
                                         GratingCase{"thirdTurn", 0.1, pi / 3},
                                         GratingCase{"contrastReversal", 0.3, pi}),
                         [](const testing::TestParamInfo<GratingCase>& info) { return std::string(info.param.name); });

TEST(SaveIntensity, ScalesTheBrightestPixelToWhite) {
  kvr::test::TempDir dir;
  WaveScreen screen(4, 2, false);
  std::vector<kiss_fft_cpx> samples(8, kiss_fft_cpx{0.0f, 0.0f});
  samples[1] = kiss_fft_cpx{0.0f, 2.0f};  // intensity 4
  samples[6] = kiss_fft_cpx{1.0f, 0.0f};  // intensity 1: floor(255.99 / 4) = 63
  screen.wave.setIm(samples);
  screen.saveIntensity(dir.file("wave.png"));
  QImage picture(QString::fromStdString(dir.file("wave.png")));
  ASSERT_EQ(picture.width(), 4);
  ASSERT_EQ(picture.height(), 2);
  EXPECT_EQ(qGray(picture.pixel(1, 0)), 255);
  EXPECT_EQ(qGray(picture.pixel(2, 1)), 63);
  EXPECT_EQ(qGray(picture.pixel(0, 0)), 0);
}

TEST(SaveIntensity, WaveWithoutIntensityIsBlack) {
  kvr::test::TempDir dir;
  WaveScreen screen(3, 3, false);
  screen.saveIntensity(dir.file("dark.png"));
  QImage picture(QString::fromStdString(dir.file("dark.png")));
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(qGray(picture.pixel(1, 1)), 0);
}

TEST(SaveIntensity, UnwritablePathIsAnError) {
  kvr::test::TempDir dir;
  WaveScreen screen(3, 3, false);
  EXPECT_THROW(screen.saveIntensity(dir.file("missing/folder/wave.png")), std::runtime_error);
}

// The picture is a result: a link at its name is replaced by it, and where
// the link led is left as it was; a pipe, a socket or a folder is refused.
class PictureAtAName : public testing::TestWithParam<kvr::test::AtAName> {};

TEST_P(PictureAtAName, ReplacesALinkAndRefusesWhatIsNoFile) {
  kvr::test::TempDir dir, outside;
  const boost::filesystem::path at = dir.path() / "wave.png";
  GetParam().plant(at, outside.path());
  const kvr::test::WhatStands before(at);
  WaveScreen screen(3, 3, false);
  const kvr::test::Watchdog watchdog(std::string("a picture saved at a ") + GetParam().name);
  if (GetParam().link) {
    screen.saveIntensity(at.string());
    EXPECT_FALSE(QImage(QString::fromStdString(at.string())).isNull());
    EXPECT_TRUE(boost::filesystem::is_regular_file(boost::filesystem::symlink_status(at)));
  } else {
    EXPECT_THROW(screen.saveIntensity(at.string()), std::runtime_error);
    EXPECT_TRUE(before.unchanged());
  }
  EXPECT_TRUE(before.whereTheLinkLedUnchanged());
}

INSTANTIATE_TEST_SUITE_P(WaveScreen, PictureAtAName, testing::ValuesIn(kvr::test::thingsAtAName()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
