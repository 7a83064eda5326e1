// The four-lane KISS transform against the KISS FFT library, line by line.

#include "FftTestSupport_test.h"
#include "KissLanes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using kvr::detail::KissLanePlan;
using kvr::detail::kLanes;
using kvr::detail::LaneSample;
using kvr::test::maxError;

std::vector<LaneSample> toLanes(const std::vector<kiss_fft_cpx> lines[kLanes], int n) {
  std::vector<LaneSample> out(static_cast<size_t>(n));
  const kiss_fft_cpx* starts[kLanes] = {lines[0].data(), lines[1].data(), lines[2].data(), lines[3].data()};
  for (int k = 0; k < n; ++k) out[static_cast<size_t>(k)] = kvr::detail::gatherLines(starts, k);
  return out;
}

std::vector<kiss_fft_cpx> lane(const std::vector<LaneSample>& samples, int l) {
  std::vector<kiss_fft_cpx> out;
  for (const LaneSample& s : samples) {
    float r[kLanes], i[kLanes];
    s.r.store(r);
    s.i.store(i);
    out.push_back(kiss_fft_cpx{r[l], i[l]});
  }
  return out;
}

std::vector<kiss_fft_cpx> kissLibrary(const std::vector<kiss_fft_cpx>& line, bool inverse) {
  kiss_fft_cfg cfg = kiss_fft_alloc(static_cast<int>(line.size()), inverse ? 1 : 0, nullptr, nullptr);
  std::vector<kiss_fft_cpx> out(line.size());
  kiss_fft(cfg, line.data(), out.data());
  std::free(cfg);
  return out;
}

class LanePlan : public ::testing::TestWithParam<int> {};

// Radix 4 and 2 stages, the 3 and 5 butterflies, the generic one (7, 11, 97)
// and their mixtures; every lane gives what kiss_fft gives for its line.
TEST_P(LanePlan, EveryLaneMatchesTheKissLibraryBothWays) {
  const int n = GetParam();
  std::vector<kiss_fft_cpx> lines[kLanes];
  for (int l = 0; l < kLanes; ++l) lines[l] = kvr::test::randomSamples(n, 100 + l);
  for (bool inverse : {false, true}) {
    const KissLanePlan plan(n, inverse);
    std::vector<LaneSample> out(static_cast<size_t>(n));
    plan.run(toLanes(lines, n).data(), out.data());
    for (int l = 0; l < kLanes; ++l)
      EXPECT_TRUE(maxError(lane(out, l), kissLibrary(lines[l], inverse)) < 2e-6 * n)
          << "n " << n << (inverse ? " inverse" : " forward") << " lane " << l;
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, LanePlan,
                         ::testing::Values(1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 15, 16, 25, 30, 49, 60, 64, 97, 100, 121,
                                           1000, 1024));

// A line's result does not depend on its lane or on its neighbours, so the
// grouping of rows and columns cannot change any bit.
TEST(LanePlan, ALineGivesTheSameBitsInEveryLane) {
  constexpr int n = 60;
  const KissLanePlan plan(n, false);
  const std::vector<kiss_fft_cpx> line = kvr::test::randomSamples(n, 7);
  std::vector<kiss_fft_cpx> first;
  for (int l = 0; l < kLanes; ++l) {
    std::vector<kiss_fft_cpx> lines[kLanes];
    for (int o = 0; o < kLanes; ++o) lines[o] = o == l ? line : kvr::test::randomSamples(n, 50 + 4 * l + o);
    std::vector<LaneSample> out(static_cast<size_t>(n));
    plan.run(toLanes(lines, n).data(), out.data());
    const std::vector<kiss_fft_cpx> result = lane(out, l);
    if (l == 0) first = result;
    EXPECT_EQ(std::memcmp(result.data(), first.data(), first.size() * sizeof(kiss_fft_cpx)), 0) << "lane " << l;
  }
}

}  // namespace
