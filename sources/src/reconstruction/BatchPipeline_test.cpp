#include "BatchPipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

enum Role { Load, Process, Save };

// Records when each role starts and ends each batch, from every thread.
class Journal {
public:
  struct Entry {
    Role role;
    int64_t batch;
    bool end;
  };

  recon::BatchPipeline::Stage stage(Role role, int64_t failAt = -1) {
    return [this, role, failAt](int64_t b) {
      add({role, b, false});
      std::this_thread::sleep_for(std::chrono::milliseconds(2));  // give the other roles a chance to race
      if (b == failAt) throw std::runtime_error("stage failed");
      add({role, b, true});
      return true;
    };
  }

  // Position of an entry, or -1 when it never happened.
  int at(Role role, int64_t batch, bool end) const {
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].role == role && entries_[i].batch == batch && entries_[i].end == end) return int(i);
    return -1;
  }

private:
  void add(Entry e) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(e);
  }
  std::mutex mutex_;
  std::vector<Entry> entries_;
};

TEST(BatchPipeline, HandsEveryBatchFromLoaderToProcessorToSaverInOrder) {
  const int64_t batches = 6;
  Journal journal;
  recon::BatchPipeline pipeline(batches, [] { return false; });
  pipeline.run({journal.stage(Load), journal.stage(Process), journal.stage(Save), {}});
  for (int64_t b = 0; b < batches; ++b) {
    SCOPED_TRACE(b);
    ASSERT_GE(journal.at(Save, b, true), 0);
    EXPECT_GT(journal.at(Process, b, false), journal.at(Load, b, true));
    EXPECT_GT(journal.at(Save, b, false), journal.at(Process, b, true));
    // A batch is read only once the previous one is back from the device.
    if (b > 0) {
      EXPECT_GT(journal.at(Load, b, false), journal.at(Process, b - 1, true));
    }
  }
}

// A saver slower than the loader and the device (a slow disk) holds the
// loader back: batches are loaded only as saved ones free their room, never
// more than kBatchesHeld at once.
TEST(BatchPipeline, ASlowSaverKeepsTheBatchesHeldWithinTheirCount) {
  std::atomic<int> held{0}, most{0};
  const auto load = [&](int64_t) {
    const int now = ++held;
    for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
    }
    return true;
  };
  // The first save waits until the loader has filled every room it may (or
  // a patient while): a loader that were not held back would load on.
  const auto save = [&](int64_t batch) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (batch == 0 && held < int(recon::BatchPipeline::kBatchesHeld) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A loader that were not held back would take this while to load on;
    // one held back passes whatever the time.
    if (batch == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    --held;
    return true;
  };
  recon::BatchPipeline pipeline(10, [] { return false; });
  pipeline.run({load, [](int64_t) { return true; }, save, {}});
  EXPECT_EQ(held.load(), 0);
  EXPECT_EQ(most.load(), int(recon::BatchPipeline::kBatchesHeld));
}

struct FailureCase {
  const char* name;
  Role failing;
};

class BatchPipelineFailure : public ::testing::TestWithParam<FailureCase> {};

// Whichever role fails, run() returns (the other two are released from their
// waits) and raises that role's exception; no later batch is saved.
TEST_P(BatchPipelineFailure, ReleasesTheOtherRolesAndRethrows) {
  const Role failing = GetParam().failing;
  Journal journal;
  recon::BatchPipeline pipeline(5, [] { return false; });
  const auto stage = [&](Role role) { return journal.stage(role, role == failing ? 1 : -1); };
  EXPECT_THROW(pipeline.run({stage(Load), stage(Process), stage(Save), {}}), std::runtime_error);
  EXPECT_TRUE(pipeline.stopping());
  EXPECT_LT(journal.at(Save, 2, false), 0);
  EXPECT_LT(journal.at(Save, 1, true), 0);
}

INSTANTIATE_TEST_SUITE_P(Roles, BatchPipelineFailure,
                         ::testing::Values(FailureCase{"loader", Load}, FailureCase{"processor", Process},
                                           FailureCase{"saver", Save}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BatchPipeline, PreparesTheProcessorOnceBeforeItsFirstBatch) {
  std::atomic<int> prepared{0}, processedBeforePrepare{0};
  recon::BatchPipeline pipeline(4, [] { return false; });
  recon::BatchPipeline::Roles roles;
  roles.load = roles.save = [](int64_t) { return true; };
  roles.process = [&](int64_t) {
    if (prepared == 0) ++processedBeforePrepare;
    return true;
  };
  roles.prepareProcess = [&] { ++prepared; };
  pipeline.run(roles);
  EXPECT_EQ(prepared.load(), 1);
  EXPECT_EQ(processedBeforePrepare.load(), 0);

  // A set-up failure (no device memory, say) releases the loader and the saver.
  recon::BatchPipeline failing(4, [] { return false; });
  roles.prepareProcess = [] { throw std::runtime_error("cannot allocate"); };
  EXPECT_THROW(failing.run(roles), std::runtime_error);
}

TEST(BatchPipeline, AStageWaitingOnAnotherSeesTheFailure) {
  // The saver blocks inside its stage until the pipeline stops: only the
  // processor's failure can end it.
  recon::BatchPipeline pipeline(3, [] { return false; });
  std::atomic<bool> saverInside{false}, saverReleased{false};
  recon::BatchPipeline::Roles roles;
  roles.load = [](int64_t) { return true; };
  roles.process = [&](int64_t b) {
    if (b < 1) return true;
    while (!saverInside) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    throw std::invalid_argument("device failed");
  };
  roles.save = [&](int64_t) {
    saverInside = true;
    while (!pipeline.stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    saverReleased = true;
    return false;
  };
  EXPECT_THROW(pipeline.run(roles), std::invalid_argument);
  EXPECT_TRUE(saverReleased);
}

TEST(BatchPipeline, ACancelEndsEveryRoleWithoutError) {
  std::atomic<bool> canceled{false};
  std::atomic<int> saved{0}, loaded{0};
  recon::BatchPipeline pipeline(50, [&] { return canceled.load(); });
  recon::BatchPipeline::Roles roles;
  roles.load = [&](int64_t) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ++loaded;
    return true;
  };
  roles.process = [](int64_t) { return true; };
  roles.save = [&](int64_t) {
    if (++saved == 3) canceled = true;
    return true;
  };
  pipeline.run(roles);
  EXPECT_EQ(saved.load(), 3);
  EXPECT_LT(loaded.load(), 50);
}

}  // namespace
