// The memory a process may take: the tightest of the machine's memory and the
// process's own limits, each counted against what the process holds of it.

#include "MemoryRoom.h"

#include "common/testsupport/TempDir.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <map>
#include <ostream>
#include <string>

namespace fs = boost::filesystem;

namespace {

constexpr double GiB = 1024.0 * 1024.0 * 1024.0;

struct RoomCase {
  const char* name;
  kvr::MemoryFacts facts;
  kvr::MemoryBound bound;
  double free;
};

void PrintTo(const RoomCase& c, std::ostream* os) { *os << c.name; }

kvr::MemoryFacts facts(std::optional<double> physical, std::optional<double> addressSpace, std::optional<double> data,
                       std::optional<double> controlGroup, double virtualSize, double dataSize, double resident) {
  kvr::MemoryFacts f;
  f.physical = physical;
  f.addressSpace = addressSpace;
  f.data = data;
  f.controlGroup = controlGroup;
  f.virtualSize = virtualSize;
  f.dataSize = dataSize;
  f.resident = resident;
  return f;
}

class TightestBound : public ::testing::TestWithParam<RoomCase> {};

TEST_P(TightestBound, LeavesTheLeastRoom) {
  const kvr::MemoryRoom room = kvr::memoryRoomOf(GetParam().facts);
  EXPECT_EQ(room.bound, GetParam().bound);
  EXPECT_EQ(room.free(), GetParam().free);
}

// A process of 1 GiB virtual, 0.5 GiB data and 0.25 GiB resident.
INSTANTIATE_TEST_SUITE_P(
    Table, TightestBound,
    ::testing::Values(
        RoomCase{"machineAlone", facts(16 * GiB, {}, {}, {}, 1 * GiB, 0.5 * GiB, 0.25 * GiB),
                 kvr::MemoryBound::machine, 15.75 * GiB},
        // ulimit -v 3 GiB on a large machine: the address space already
        // reserved counts, not only what is resident.
        RoomCase{"addressSpace", facts(16 * GiB, 3 * GiB, {}, {}, 1 * GiB, 0.5 * GiB, 0.25 * GiB),
                 kvr::MemoryBound::addressSpace, 2 * GiB},
        RoomCase{"data", facts(16 * GiB, 100 * GiB, 2 * GiB, {}, 1 * GiB, 0.5 * GiB, 0.25 * GiB),
                 kvr::MemoryBound::data, 1.5 * GiB},
        RoomCase{"controlGroup", facts(16 * GiB, {}, {}, 4 * GiB, 1 * GiB, 0.5 * GiB, 0.25 * GiB),
                 kvr::MemoryBound::controlGroup, 3.75 * GiB},
        // A limit below what the process holds leaves nothing, not a negative room.
        RoomCase{"alreadyBeyond", facts(16 * GiB, 0.5 * GiB, {}, {}, 1 * GiB, 0.5 * GiB, 0.25 * GiB),
                 kvr::MemoryBound::addressSpace, 0},
        RoomCase{"nothingKnown", facts({}, {}, {}, {}, 1 * GiB, 0.5 * GiB, 0.25 * GiB), kvr::MemoryBound::none, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// Control groups as /proc/self/cgroup names them, in either layout, with the
// limit files below a root folder: a parent's limit holds for its children.
struct GroupCase {
  const char* name;
  const char* cgroupText;
  std::map<std::string, std::string> files;  // below the root
  std::optional<double> limit;
};

void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.name; }

class ControlGroups : public ::testing::TestWithParam<GroupCase> {};

TEST_P(ControlGroups, GiveTheTightestLimitUpTheTree) {
  kvr::test::TempDir root;
  for (const auto& [file, text] : GetParam().files) {
    fs::create_directories((root.path() / file).parent_path());
    kvr::test::writeFile((root.path() / file).string(), text);
  }
  EXPECT_EQ(kvr::controlGroupLimit(GetParam().cgroupText, root.path().string()), GetParam().limit);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ControlGroups,
    ::testing::Values(
        GroupCase{"unifiedParentLimits", "0::/job/step\n",
                  {{"job/step/memory.max", "max\n"}, {"job/memory.max", "1073741824\n"}}, 1073741824.0},
        GroupCase{"unifiedLeafTighter", "0::/job/step\n",
                  {{"job/step/memory.max", "536870912\n"}, {"job/memory.max", "1073741824\n"}}, 536870912.0},
        GroupCase{"hybridUnifiedFolder", "0::/job\n", {{"unified/job/memory.max", "2147483648\n"}}, 2147483648.0},
        // The first layout writes a value near 2^63 for "no limit"; a
        // container sees its own group as the root.
        GroupCase{"memoryController", "4:memory:/docker/abc\n3:cpu:/\n",
                  {{"memory/docker/abc/memory.limit_in_bytes", "9223372036854771712\n"},
                   {"memory/memory.limit_in_bytes", "3221225472\n"}},
                  3221225472.0},
        GroupCase{"noLimitAnywhere", "0::/job\n", {{"job/memory.max", "max\n"}}, std::nullopt},
        GroupCase{"otherControllersOnly", "3:cpu,cpuacct:/job\n", {{"memory/job/memory.limit_in_bytes", "1024\n"}},
                  std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// This process under a tighter address-space limit than the machine's
// memory: the limit is the bound, counted against its address space.
TEST(MemoryRoomNow, AnAddressSpaceLimitOfTheProcessIsTheBound) {
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_AS, &before), 0);
  const kvr::MemoryFacts now = kvr::memoryFactsNow();
  ASSERT_GT(now.virtualSize, 0);
  ASSERT_TRUE(now.physical);
  const double limit = now.virtualSize + 0.25 * *now.physical;
  if (before.rlim_cur != RLIM_INFINITY && double(before.rlim_cur) < limit) GTEST_SKIP() << "already tighter";
  rlimit lowered = before;
  lowered.rlim_cur = rlim_t(limit);
  ASSERT_EQ(::setrlimit(RLIMIT_AS, &lowered), 0);
  const kvr::MemoryRoom room = kvr::memoryRoom();
  ::setrlimit(RLIMIT_AS, &before);
  EXPECT_EQ(room.bound, kvr::MemoryBound::addressSpace);
  EXPECT_EQ(room.limit, double(rlim_t(limit)));
  EXPECT_GT(room.used, 0);
}

}  // namespace
