#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "MCS/detector/PanelTally.h"

using namespace mcs;

namespace {

// A 16 x 130 panel of 1 mm pixels centred at the origin (65 bands of two rows
// but the last), response 1 from 0 to 1 MeV: a hit adds its energy.
constexpr int kNx = 16, kNy = 130;
constexpr int kBlocks = 23;
constexpr uint32_t kPhotons = kBlocks * kPhotonsPerBlock - 300;  // the last block short

struct Batch {
  std::vector<Particle> photons;
  std::vector<float> direct, scatter;  // float sums in photon order, onto the images' start values
};

FlatPanelGeometry geometry(const std::vector<float>& response) {
  return FlatPanelGeometry{kNx, kNy, 0.001f, 0.001f, 0.0f, 0.0f, response.data(), 1, 0.0f, 1e6f};
}

// Photons over every pixel, some missing the panel or not detected, with
// energies whose float sums depend on their order; the expected images add
// them photon after photon onto the start values.
Batch makeBatch(const FlatPanelGeometry& g, const std::vector<float>& startDirect,
                const std::vector<float>& startScatter) {
  Batch b;
  std::mt19937 random(7);
  std::uniform_real_distribution<float> across(-0.0085f, 0.0085f), down(-0.0665f, 0.0665f), mev(0.01f, 0.2f);
  std::vector<float> direct(kNx * kNy, 0.0f), scatter(kNx * kNy, 0.0f);
  for (uint32_t i = 0; i < kPhotons; ++i) {
    Particle p;
    p.position = glm::vec3(across(random), down(random), 0.5f);
    p.energy = mev(random);
    p.scatterCount = static_cast<uint8_t>(i % 3 == 0 ? 2 : 0);
    p.status = i % 11 == 0 ? PHOTON_DEAD : PHOTON_DETECTED;
    b.photons.push_back(p);
    PanelHit hit;
    if (flatPanelHit(p, g, hit)) (hit.direct ? direct : scatter)[static_cast<size_t>(hit.pixel)] += hit.value;
  }
  b.direct = startDirect;
  b.scatter = startScatter;
  for (size_t k = 0; k < b.direct.size(); ++k) {
    b.direct[k] += direct[k];
    b.scatter[k] += scatter[k];
  }
  return b;
}

// Blocks binned in a shuffled order, on one thread or several at once, and
// over two batches in a row: the images are the photon-order sums to the bit,
// however far the bands gathered while the blocks came in.
TEST(PanelTally, BlocksInAnyOrderOnAnyThreadsGiveThePhotonOrderSums) {
  const std::vector<float> response{1.0f};
  const FlatPanelGeometry g = geometry(response);
  std::vector<float> start(kNx * kNy);
  for (size_t k = 0; k < start.size(); ++k) start[k] = 0.1f * static_cast<float>(k % 7);
  for (int threads : {1, 3, 8}) {
    PanelTally tally;
    std::vector<float> direct = start, scatter = start;
    for (int round = 0; round < 2; ++round) {
      const Batch batch = makeBatch(g, direct, scatter);
      tally.prepare(kPhotons, kNx, kNy);
      ASSERT_EQ(tally.blockCount(), kBlocks);
      std::vector<int> order(kBlocks);
      for (int b = 0; b < kBlocks; ++b) order[static_cast<size_t>(b)] = b;
      std::shuffle(order.begin(), order.end(), std::mt19937(static_cast<unsigned>(threads * 10 + round)));
      std::atomic<int> next{0};
      const auto binSome = [&] {
        for (int k = next++; k < kBlocks; k = next++) tally.binBlock(order[static_cast<size_t>(k)], batch.photons.data(), g);
      };
      std::vector<std::thread> helpers;
      for (int t = 1; t < threads; ++t) helpers.emplace_back(binSome);
      binSome();
      for (std::thread& h : helpers) h.join();
      for (int band = tally.bandCount() - 1; band >= 0; --band) tally.mergeBand(band, direct.data(), scatter.data());
      for (size_t k = 0; k < direct.size(); ++k) {
        ASSERT_EQ(direct[k], batch.direct[k]) << threads << " threads, round " << round << ", pixel " << k;
        ASSERT_EQ(scatter[k], batch.scatter[k]) << threads << " threads, round " << round << ", pixel " << k;
      }
    }
  }
}

// A batch without photons adds nothing, and a panel without rows takes its
// photons without a band to gather them into.
TEST(PanelTally, AnEmptyBatchOrPanelAddsNothing) {
  PanelTally tally;
  tally.prepare(0, kNx, kNy);
  std::vector<float> direct(kNx * kNy, 2.0f), scatter(kNx * kNy, 3.0f);
  for (int band = 0; band < tally.bandCount(); ++band) tally.mergeBand(band, direct.data(), scatter.data());
  EXPECT_TRUE(std::all_of(direct.begin(), direct.end(), [](float v) { return v == 2.0f; }));
  EXPECT_TRUE(std::all_of(scatter.begin(), scatter.end(), [](float v) { return v == 3.0f; }));

  const std::vector<float> response{1.0f};
  const FlatPanelGeometry none{kNx, 0, 0.001f, 0.001f, 0.0f, 0.0f, response.data(), 1, 0.0f, 1e6f};
  const Batch batch = makeBatch(none, {}, {});
  tally.prepare(kPhotons, kNx, 0);
  EXPECT_EQ(tally.bandCount(), 0);
  for (int b = 0; b < tally.blockCount(); ++b) tally.binBlock(b, batch.photons.data(), none);
}

}  // namespace
