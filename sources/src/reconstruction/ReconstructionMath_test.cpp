/*
 * Pins the scalar arithmetic of the reconstruction on the host, without a device or any image
 * files. The flat/dark, logarithm and rounding functions are run over tables of edge cases, among
 * them 0/0, infinities and coordinates on the detector's border. The projection of a voxel is
 * compared bit for bit with a glm matrix product. The cases share only the NaN, infinity and floor
 * constants, so they can run in any order.
 */
#include "BackprojectionMath.h"
#include "ReconstructionMath.h"

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
// -ln(1e-6)
const float kFloorAttenuation = 13.815511f;

struct AttenuationCase {
  float p, flat, dark;
  float expected;
};

class FlatDarkAttenuation : public ::testing::TestWithParam<AttenuationCase> {};

// Runs the two functions in the order of use: 1.5 with flat 2 and dark 1 gives t = 0.5, hence ln
// 2. The non-finite test must come before the floor, or 3/0 = +inf would end as -inf instead of 0.
TEST_P(FlatDarkAttenuation, IsMinusLogOfTheCorrectedTransmission) {
  const AttenuationCase c = GetParam();
  const float t = recon::flatDarkTransmission(c.p, c.flat, c.dark);
  const float a = recon::minusLogTransmission(t, recon::kMinimumTransmission);
  EXPECT_TRUE(std::abs(a - c.expected) < 1e-5f) << a;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlatDarkAttenuation,
    ::testing::Values(AttenuationCase{3.0f, 3.0f, 0.0f, 0.0f},          // open beam
                      AttenuationCase{1.5f, 2.0f, 1.0f, 0.6931472f},    // dark subtracted from both
                      AttenuationCase{2.0f, 2.0f, 2.0f, 0.0f},          // 0/0: no information
                      AttenuationCase{3.0f, 2.0f, 2.0f, 0.0f},          // x/0: no information
                      AttenuationCase{0.0f, 2.0f, 0.0f, kFloorAttenuation},   // opaque
                      AttenuationCase{-1.0f, 2.0f, 0.0f, kFloorAttenuation}));  // below the dark

// Negative transmissions are finite and must pass unchanged; raising them is left to the
// logarithm's floor.
TEST(FiniteOrOpenBeam, ReplacesOnlyNonFiniteValues) {
  EXPECT_EQ(recon::finiteOrOpenBeam(0.25f), 0.25f);
  EXPECT_EQ(recon::finiteOrOpenBeam(-2.0f), -2.0f);
  EXPECT_EQ(recon::finiteOrOpenBeam(kNaN), 1.0f);
  EXPECT_EQ(recon::finiteOrOpenBeam(kInf), 1.0f);
  EXPECT_EQ(recon::finiteOrOpenBeam(-kInf), 1.0f);
}

// For even n the middle bin counts as negative: k = 4 of 8 gives (4 + 4) % 8 - 4 = -4. For n = 9
// bin 4 stays +4 and bin 5 is the first negative one.
TEST(SignedFrequencyIndex, WrapsTheUpperHalfToNegativeFrequencies) {
  const int even[8] = {0, 1, 2, 3, -4, -3, -2, -1};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(recon::signedFrequencyIndex(k, 8), even[k]) << k;
  const int odd[9] = {0, 1, 2, 3, 4, -4, -3, -2, -1};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(recon::signedFrequencyIndex(k, 9), odd[k]) << k;
}

struct PixelCase {
  float coordinate;
  int size;
  int expected;
};

class NearestPixel : public ::testing::TestWithParam<PixelCase> {};

// The result -1 means off the detector. The value 0.49999997 guards against rounding by adding
// 0.5, since that sum becomes 1 in single precision.
TEST_P(NearestPixel, RoundsHalvesAwayFromZeroAndRejectsOffDetector) {
  EXPECT_EQ(recon::nearestPixel(GetParam().coordinate, GetParam().size), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, NearestPixel,
                         ::testing::Values(PixelCase{-0.5f, 10, -1}, PixelCase{-0.49f, 10, 0}, PixelCase{0.49f, 10, 0},
                                           PixelCase{0.5f, 10, 1}, PixelCase{0.49999997f, 10, 0},
                                           PixelCase{9.49f, 10, 9}, PixelCase{9.5f, 10, -1},
                                           PixelCase{-3.2f, 10, -1}, PixelCase{1e30f, 10, -1},
                                           PixelCase{-1e30f, 10, -1}, PixelCase{kNaN, 10, -1},
                                           PixelCase{kInf, 10, -1}, PixelCase{-kInf, 10, -1},
                                           PixelCase{0.0f, 1, 0}));

// Dyadic coefficients keep every product and sum exact, so the row-wise affine
// evaluation must equal the matrix product to the last bit.
TEST(ProjectVoxel, EqualsTheHomogeneousMatrixProduct) {
  glm::mat4 m(0.0f);
  m[0] = glm::vec4(1.5f, 0.25f, 0.0f, 0.0078125f);
  m[1] = glm::vec4(-0.75f, 0.5f, 0.0f, 0.00390625f);
  m[2] = glm::vec4(0.125f, 1.25f, 1.0f, -0.015625f);
  m[3] = glm::vec4(40.0f, 12.5f, 0.0f, 1.0f);
  recon::ProjectionMatrix p;
  // glm indexes column first, so m[col][0] walks along the first row. Row 2 is left out because it
  // enters neither u, v nor the divisor.
  for (int col = 0; col < 4; ++col) {
    p.uRow[col] = m[col][0];
    p.vRow[col] = m[col][1];
    p.wRow[col] = m[col][3];
  }
  for (int z = 0; z < 8; z += 3) {
    for (int y = 0; y < 8; y += 2) {
      for (int x = 0; x < 16; ++x) {
        // The divisor 1 + x/128 + y/256 - z/64 stays at or above 0.90625 on this grid, so no
        // division is by zero.
        const glm::vec4 h = m * glm::vec4(float(x), float(y), float(z), 1.0f);
        const recon::DetectorPoint d = recon::projectVoxel(p, float(x), float(y), float(z));
        EXPECT_EQ(d.u, h.x / h.w);
        EXPECT_EQ(d.v, h.y / h.w);
      }
    }
  }
}

}  // namespace
