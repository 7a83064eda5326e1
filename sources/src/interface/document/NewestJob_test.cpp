// The job the set-up's figures are computed by: only the newest request
// counts, a cancel leaves nothing to tell, and its end waits for its thread.

#include "interface/document/NewestJob.h"

#include "interface/testing/EventWait.h"
#include "interface/testing/Gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

using document::NewestJob;

// Requests by name whose work holds until its gate opens or its control is
// cancelled; what each saw and how each ended is kept in order.
struct Requests {
  struct Seen {
    std::string name;
    bool cancelled = false;
    bool newest = false;
  };
  std::vector<std::string> made;
  std::vector<Seen> ended;
  kvr::test::Gate gate;
  std::atomic<int> working{0};

  NewestJob::Make make(const std::string& name) {
    return [this, name] {
      made.push_back(name);
      auto seen = std::make_shared<Seen>(Seen{name});
      return NewestJob::Run{[this, seen](const RunControl& control) {
                              ++working;
                              while (!control.isCancelled() && !gate.waitFor(std::chrono::milliseconds(1))) {
                              }
                              seen->cancelled = control.isCancelled();
                            },
                            [this, seen](bool newest) {
                              seen->newest = newest;
                              ended.push_back(*seen);
                            }};
    };
  }
};

// A burst of requests while one runs: the running one is cancelled and told
// it is no longer the newest, the ones between never run, the last runs
// when its turn comes and is the newest.
TEST(NewestJob, TheNewestRequestWinsAndTheOnesBetweenNeverRun) {
  Requests requests;
  NewestJob job("a test");
  job.request(requests.make("first"));
  ASSERT_TRUE(kvr::test::waitFor([&] { return requests.working == 1; }));
  job.request(requests.make("second"));
  job.request(requests.make("third"));
  EXPECT_TRUE(job.waiting());
  requests.gate.open();
  ASSERT_TRUE(kvr::test::waitFor([&] { return requests.ended.size() == 2; }));
  EXPECT_EQ(requests.made, (std::vector<std::string>{"first", "third"}));
  EXPECT_EQ(job.started(), 2);
  EXPECT_EQ(requests.ended[0].name, "first");
  EXPECT_TRUE(requests.ended[0].cancelled);
  EXPECT_FALSE(requests.ended[0].newest);
  EXPECT_EQ(requests.ended[1].name, "third");
  EXPECT_FALSE(requests.ended[1].cancelled);
  EXPECT_TRUE(requests.ended[1].newest);
  EXPECT_FALSE(job.running() || job.waiting());
}

// Cancelled: the running one stops and is not the newest, the waiting one
// goes; a request after the cancel runs as the newest.
TEST(NewestJob, ACancelStopsTheRunningOneAndDropsTheWaitingOne) {
  Requests requests;
  NewestJob job("a test");
  job.request(requests.make("running"));
  ASSERT_TRUE(kvr::test::waitFor([&] { return requests.working == 1; }));
  job.request(requests.make("waiting"));
  job.cancel();
  EXPECT_FALSE(job.waiting());
  ASSERT_TRUE(kvr::test::waitFor([&] { return !job.running(); }));
  kvr::test::settle();
  ASSERT_EQ(requests.ended.size(), 1u);
  EXPECT_TRUE(requests.ended[0].cancelled);
  EXPECT_FALSE(requests.ended[0].newest);
  EXPECT_EQ(requests.made, std::vector<std::string>{"running"});

  requests.gate.open();
  job.request(requests.make("after"));
  ASSERT_TRUE(kvr::test::waitFor([&] { return requests.ended.size() == 2; }));
  EXPECT_TRUE(requests.ended[1].newest);
  EXPECT_FALSE(requests.ended[1].cancelled);
}

// The job's end (the window closing) cancels its run and returns only once
// the run's thread has ended; the end of that run is told to nobody.
TEST(NewestJob, ItsEndWaitsForTheRunStillGoingAndTellsNothing) {
  Requests requests;
  std::atomic<bool> returned{false};
  auto job = std::make_unique<NewestJob>("a test");
  job->request([&] {
    NewestJob::Run run = requests.make("closing")();
    return NewestJob::Run{[&, work = run.work](const RunControl& control) {
                            work(control);
                            returned = true;
                          },
                          run.ended};
  });
  ASSERT_TRUE(kvr::test::waitFor([&] { return requests.working == 1; }));
  job.reset();
  EXPECT_TRUE(returned);
  kvr::test::settle();
  EXPECT_TRUE(requests.ended.empty());
}

}  // namespace
