// The digests of the states of a set-up, taken off the asking thread one at a
// time: of a burst of changes the newest and every kept one.

#include "interface/document/StateDigests.h"

#include "interface/testing/EventWait.h"
#include "interface/testing/Gate.h"

#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A take that waits for the test's word, and notes the states it digested
// (by their d0) and on which threads. Its digests name the state.
struct HeldTake {
  kvr::test::Gate gate;
  std::mutex mutex;
  std::vector<double> digested;
  std::vector<QThread*> threads;

  document::StateDigests::Take take() {
    return [this](const World& w) {
      gate.wait();
      if (w.d0 < 0) throw std::runtime_error("no digest of this one");
      const std::lock_guard<std::mutex> lock(mutex);
      digested.push_back(w.d0);
      threads.push_back(QThread::currentThread());
      setup::SetUpDigests d;
      d.series = std::to_string(w.d0);
      return d;
    };
  }
  std::vector<double> seen() {
    const std::lock_guard<std::mutex> lock(mutex);
    return digested;
  }
};

// Opens the gate when a test ends early, before the digests wait for their take.
struct OpenAtEnd {
  kvr::test::Gate& gate;
  ~OpenAtEnd() { gate.open(); }
};

World at(double d0) {
  World w;
  w.d0 = d0;
  return w;
}

std::string seriesOf(const document::DigestsFuture& f) {
  const setup::SetUpDigests* d = document::takenDigests(f);
  return d ? d->series : "<none>";
}

// Changes made while one is digested: the next one waiting is replaced by
// the newer unless a state keeps it; the kept one and the newest are
// digested, in their order, off the asking thread.
TEST(StateDigests, OfABurstTheNewestAndEveryKeptStateIsDigested) {
  HeldTake held;
  document::StateDigests digests;
  const OpenAtEnd opener{held.gate};
  digests.setTake(held.take());
  QSignalSpy taken(&digests, &document::StateDigests::taken);
  digests.take(at(1));
  const document::DigestsFuture first = digests.keep();
  digests.take(at(2));
  const document::DigestsFuture second = digests.keep();
  digests.take(at(3));  // neither kept nor current once 4 comes
  digests.take(at(4));
  EXPECT_EQ(digests.current(), nullptr) << "being taken";
  EXPECT_TRUE(digests.busy());
  held.gate.open();
  ASSERT_TRUE(kvr::test::waitFor([&] { return !digests.busy() && taken.count() == 3; }));
  EXPECT_EQ(held.seen(), (std::vector<double>{1, 2, 4}));
  for (QThread* thread : held.threads) EXPECT_NE(thread, QThread::currentThread());
  EXPECT_EQ(seriesOf(first), std::to_string(1.0));
  EXPECT_EQ(seriesOf(second), std::to_string(2.0));
  ASSERT_NE(digests.current(), nullptr);
  EXPECT_EQ(digests.current()->series, std::to_string(4.0));
}

// A step's state brings its own digests: the change waiting goes, unless a
// state keeps it. A World replaced whole has none until it is taken.
TEST(StateDigests, AStepAdoptsTheStatesDigestsAndAReplacedWorldHasNone) {
  HeldTake held;
  document::StateDigests digests;
  const OpenAtEnd opener{held.gate};
  digests.setTake(held.take());
  digests.take(at(1));
  const document::DigestsFuture kept = digests.keep();
  digests.take(at(2));  // waits behind 1, then is stepped away from
  digests.adopt(kept);
  EXPECT_TRUE(digests.asked());
  held.gate.open();
  ASSERT_TRUE(kvr::test::waitFor([&] { return !digests.busy(); }));
  EXPECT_EQ(held.seen(), std::vector<double>{1});
  ASSERT_NE(digests.current(), nullptr);
  EXPECT_EQ(digests.current()->series, std::to_string(1.0));
  digests.forget();
  EXPECT_FALSE(digests.asked());
  EXPECT_EQ(digests.current(), nullptr);
  EXPECT_EQ(seriesOf(kept), std::to_string(1.0)) << "the state keeps them";
}

// A set-up whose digests cannot be taken has empty ones, which match no
// record: nothing waits for them.
TEST(StateDigests, DigestsThatCannotBeTakenAreEmptyAndTold) {
  HeldTake held;
  held.gate.open();
  document::StateDigests digests;
  digests.setTake(held.take());
  QSignalSpy taken(&digests, &document::StateDigests::taken);
  digests.take(at(-1));
  ASSERT_TRUE(taken.wait(kvr::test::kPatientMs));
  ASSERT_NE(digests.current(), nullptr);
  EXPECT_EQ(*digests.current(), setup::SetUpDigests());
}

#ifdef __linux__
// The nice value of the calling thread alone.
int niceOfThisThread() { return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))); }

// The digests yield to the window's thread, and the asking thread keeps its
// own priority (it draws the window); not at the lowest, where a run on
// every core would leave them almost no time while a reconstruction's start
// waits for them. Taken twice on the same thread, they are lowered once.
TEST(StateDigests, AreTakenBelowTheAskingThread) {
  const int asking = niceOfThisThread();
  std::atomic<int> taking{asking};
  document::StateDigests digests;
  digests.setTake([&taking](const World&) {
    taking = niceOfThisThread();
    return setup::SetUpDigests();
  });
  QSignalSpy taken(&digests, &document::StateDigests::taken);
  ASSERT_LT(asking, 10) << "the test runs at too low a priority to tell";
  digests.take(at(1));
  ASSERT_TRUE(taken.wait(kvr::test::kPatientMs));
  const int first = taking.load();
  EXPECT_GT(first, asking);
  EXPECT_LT(first, 19);
  digests.take(at(2));
  ASSERT_TRUE(taken.wait(kvr::test::kPatientMs));
  EXPECT_EQ(taking.load(), first) << "lowered again on the same thread";
  EXPECT_EQ(niceOfThisThread(), asking);
}
#endif

}  // namespace
