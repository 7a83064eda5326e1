#include "ThreadChooser.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Runs `calls` choices against a fixed cost per thread count; returns how
// often each count was chosen.
std::map<int, int> choices(kvr::ThreadChooser& chooser, int most, const std::map<int, double>& seconds, int calls) {
  std::map<int, int> chosen;
  for (int i = 0; i < calls; ++i) {
    const int t = chooser.choose(most);
    ++chosen[t];
    chooser.record(t, seconds.at(t));
  }
  return chosen;
}

// Counts tried are most, its halves and one; the fastest runs nearly always,
// and a count that lost by far is seldom tried again.
TEST(ThreadChooser, SettlesOnTheFastestCount) {
  struct Case {
    const char* name;
    std::map<int, double> seconds;
    int fastest;
  };
  const Case cases[] = {{"idle machine", {{8, 1.0}, {4, 1.8}, {2, 3.5}, {1, 7.0}}, 8},
                        {"busy machine", {{8, 9.0}, {4, 2.0}, {2, 1.5}, {1, 1.2}}, 1},
                        {"middle", {{8, 3.0}, {4, 1.0}, {2, 1.6}, {1, 3.2}}, 4}};
  for (const Case& c : cases) {
    kvr::ThreadChooser chooser;
    const std::map<int, int> chosen = choices(chooser, 8, c.seconds, 1000);
    EXPECT_EQ(chosen.size(), 4u) << c.name;
    EXPECT_GT(chosen.at(c.fastest), 900) << c.name;
  }
}

// When the load changes, the trials find the new best count.
TEST(ThreadChooser, FollowsAChangeOfLoad) {
  kvr::ThreadChooser chooser;
  choices(chooser, 8, {{8, 1.0}, {4, 1.8}, {2, 3.5}, {1, 7.0}}, 200);
  const std::map<int, int> busy = choices(chooser, 8, {{8, 9.0}, {4, 1.5}, {2, 1.2}, {1, 1.0}}, 2000);
  EXPECT_GT(busy.at(1) + busy.at(2), 1500);
}

TEST(ThreadChooser, OneThreadAtMostIsOne) {
  kvr::ThreadChooser chooser;
  EXPECT_EQ(chooser.choose(1), 1);
  EXPECT_EQ(chooser.choose(0), 1);
  int ran = 0;
  chooser.run(1, [&](int threads) { ran = threads; });
  EXPECT_EQ(ran, 1);
}

}  // namespace
