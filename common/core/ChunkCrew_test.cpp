#include "ChunkCrew.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using kvr::shareChunks;

// Each chunk runs exactly once, whatever the thread count, also with more
// threads than chunks and with none or one chunk.
TEST(ChunkCrew, EveryChunkRunsOnce) {
  struct Case {
    int count, threads;
    kvr::Patience patience;
  };
  const kvr::Patience awake{2000, 2000};  // helpers polling for 2 ms before they sleep
  for (const Case c : {Case{0, 8, {}}, Case{1, 8, {}}, Case{7, 1, {}}, Case{7, 16, {}}, Case{1000, 2, {}},
                       Case{1000, 8, {}}, Case{1000, 8, awake}, Case{7, 16, awake}}) {
    std::vector<std::atomic<int>> runs(static_cast<size_t>(c.count));
    const int counts[1] = {c.count};
    kvr::sharePhases(counts, 1, c.threads, [&](int, int k) { runs[static_cast<size_t>(k)].fetch_add(1); },
                     c.patience);
    for (int k = 0; k < c.count; ++k)
      EXPECT_EQ(runs[static_cast<size_t>(k)].load(), 1) << "chunk " << k << " of " << c.count << ", " << c.threads;
  }
}

// One thread: all on the caller, in order, so a serial caller keeps its order.
TEST(ChunkCrew, OneThreadRunsInOrderOnTheCaller) {
  std::vector<int> order;
  const std::thread::id caller = std::this_thread::get_id();
  bool elsewhere = false;
  shareChunks(50, 1, [&](int k) {
    order.push_back(k);
    elsewhere = elsewhere || std::this_thread::get_id() != caller;
  });
  ASSERT_EQ(order.size(), 50u);
  for (int k = 0; k < 50; ++k) EXPECT_EQ(order[static_cast<size_t>(k)], k);
  EXPECT_FALSE(elsewhere);
}

// Helpers do take chunks: with chunks that wait for each other, the caller
// alone could not finish (two chunks meet only when two threads run them).
TEST(ChunkCrew, HelpersRunChunksBesideTheCaller) {
  std::atomic<int> arrived{0};
  shareChunks(2, 2, [&](int) {
    arrived.fetch_add(1);
    while (arrived.load() < 2) std::this_thread::yield();
  });
  EXPECT_EQ(arrived.load(), 2);
}

// The first failure reaches the caller once the running chunks have ended;
// the call after it works normally.
TEST(ChunkCrew, FailureIsRethrownToTheCaller) {
  std::atomic<int> ran{0};
  EXPECT_THROW(shareChunks(200, 4,
                           [&](int k) {
                             ran.fetch_add(1);
                             if (k == 3) throw std::runtime_error("chunk 3");
                           }),
               std::runtime_error);
  EXPECT_LE(ran.load(), 200);
  std::atomic<int> after{0};
  shareChunks(100, 4, [&](int) { after.fetch_add(1); });
  EXPECT_EQ(after.load(), 100);
}

// Several callers at once, and a body that shares chunks again.
TEST(ChunkCrew, ConcurrentAndNestedCallsFinish) {
  constexpr int callers = 6, outer = 20, inner = 30;
  std::atomic<long> total{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < callers; ++t)
    threads.emplace_back([&] {
      shareChunks(outer, 4, [&](int) { shareChunks(inner, 3, [&](int) { total.fetch_add(1); }); });
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(total.load(), long(callers) * outer * inner);
}

// A phase starts only when every chunk of the one before has ended, whichever
// thread ends it; empty phases are passed over.
TEST(ChunkCrew, PhasesRunInOrder) {
  constexpr int threads = 8;
  for (int round = 0; round < 20; ++round) {
    const int counts[5] = {37, 0, 64, 1, 200};
    std::atomic<int> ended[5] = {};
    std::atomic<int> early{0};
    kvr::sharePhases(counts, 5, threads, [&](int phase, int) {
      for (int before = 0; before < phase; ++before)
        if (ended[before].load() != counts[before]) early.fetch_add(1);
      ended[phase].fetch_add(1);
    });
    EXPECT_EQ(early.load(), 0);
    for (int p = 0; p < 5; ++p) EXPECT_EQ(ended[p].load(), counts[p]) << "phase " << p;
  }
}

// A failure skips the chunks not yet taken, in its phase and the later ones.
TEST(ChunkCrew, FailureInAPhaseSkipsTheRest) {
  std::atomic<int> later{0};
  const int counts[2] = {50, 50};
  EXPECT_THROW(kvr::sharePhases(counts, 2, 4,
                                [&](int phase, int chunk) {
                                  if (phase == 0 && chunk == 0) throw std::runtime_error("first phase");
                                  if (phase == 1) later.fetch_add(1);
                                }),
               std::runtime_error);
  EXPECT_EQ(later.load(), 0);
}

TEST(ChunkCrew, NewTeamSizeFollowsOpenMpNesting) {
  const int saved = omp_get_max_threads();
  omp_set_num_threads(3);
  EXPECT_EQ(kvr::threadsForNewTeam(), 3);
  int inside = 0;
#pragma omp parallel num_threads(2)
  {
#pragma omp single
    inside = kvr::threadsForNewTeam();
  }
  // Nesting off (the default): a region inside a region has one thread.
  if (omp_get_max_active_levels() <= 1) {
    EXPECT_EQ(inside, 1);
  }
  omp_set_num_threads(saved);
}

}  // namespace
