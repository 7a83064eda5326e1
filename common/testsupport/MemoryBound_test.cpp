// A program held to a memory bound: within it, it runs to its end; beyond
// it, one allocation is refused where the program took its address room, and
// a program that grows past it is ended. The same in a build with the address
// sanitizer as without, with a control group of the test's and without one.

#include "LimitedChild.h"
#include "MemoryBound.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>

namespace {

constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;
constexpr std::uint64_t kBound = 128 * kMiB;

struct Taking {
  const char* name;
  const char* megabytes;
  const char* piece;
  const char* room;
  const char* says;   // what the program's words start with; null: ended for its memory
};

void PrintTo(const Taking& c, std::ostream* os) { *os << c.name; }

const Taking kTakings[] = {
    {"WithinItsBound", "64", "1", "room", "took 64"},
    // A claim's size taken at once: refused by the room, whichever build.
    {"OneAllocationBeyondItsRoom", "1024", "1024", "room", "refused after 0"},
    // Growing piece by piece, without a room of its own: ended by its group,
    // or by the watch where no group can be made.
    {"GrowingPastItsBound", "1024", "1", "noroom", nullptr},
};

class MemoryBound : public ::testing::TestWithParam<std::tuple<Taking, bool>> {
protected:
  void SetUp() override {
    if (!std::get<1>(GetParam())) ::setenv("KVR_TEST_NO_MEMORY_GROUP", "1", 1);
  }
  void TearDown() override { ::unsetenv("KVR_TEST_NO_MEMORY_GROUP"); }
};

TEST_P(MemoryBound, HoldsAProgramTheSameInEitherBuild) {
  const Taking& c = std::get<0>(GetParam());
  kvr::test::ChildLimits limits;
  limits.memory = kBound;
  limits.time = std::chrono::seconds(60);
  const kvr::test::ChildEnd end = kvr::test::runProgramInChild({KVR_MEMORY_TAKER, c.megabytes, c.piece, c.room}, limits);
  ASSERT_TRUE(end.inTime) << end.said;
  if (c.says) {
    EXPECT_EQ(end.signal, 0) << end.said;
    EXPECT_EQ(end.exitCode, 0) << end.said;
    EXPECT_EQ(end.said, c.says);
    EXPECT_EQ(end.overMemory, "");
  } else {
    EXPECT_EQ(end.signal, SIGKILL) << end.said;
    EXPECT_EQ(end.said, "");
    EXPECT_NE(end.overMemory, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, MemoryBound, ::testing::Combine(::testing::ValuesIn(kTakings), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "InAGroup" : "Watched");
                         });

}  // namespace
