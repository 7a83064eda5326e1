// The memory a process may take: the tightest of the machine's memory and the
// process's own limits, each counted against what the process holds of it.

#include "MemoryRoom.h"

#include "common/testsupport/LimitedChild.h"
#include "common/testsupport/MemoryGroup.h"
#include "common/testsupport/TempDir.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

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
                       std::optional<double> controlGroup, double virtualSize, double dataSize, double resident,
                       double controlGroupUsed = 0) {
  kvr::MemoryFacts f;
  f.controlGroupUsed = controlGroupUsed;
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
        RoomCase{"controlGroup", facts(16 * GiB, {}, {}, 4 * GiB, 1 * GiB, 0.5 * GiB, 0.25 * GiB, 0.25 * GiB),
                 kvr::MemoryBound::controlGroup, 3.75 * GiB},
        // Resident pages another group paid for (shared libraries, a parent's
        // pages before the fork) are not the group's: its own count decides.
        RoomCase{"controlGroupCountsItsOwnCharges",
                 facts(16 * GiB, {}, {}, 4 * GiB, 1 * GiB, 0.5 * GiB, 0.25 * GiB, 0.125 * GiB),
                 kvr::MemoryBound::controlGroup, 3.875 * GiB},
        // The group's other processes hold 2 GiB besides this one's 0.25:
        // the kernel counts them against the limit too.
        RoomCase{"controlGroupHeldByOthers", facts(16 * GiB, 8 * GiB, {}, 4 * GiB, 1 * GiB, 0.5 * GiB, 0.25 * GiB, 2.25 * GiB),
                 kvr::MemoryBound::controlGroup, 1.75 * GiB},
        // A limit below what the process holds leaves nothing, not a negative room.
        RoomCase{"alreadyBeyond", facts(16 * GiB, 0.5 * GiB, {}, {}, 1 * GiB, 0.5 * GiB, 0.25 * GiB),
                 kvr::MemoryBound::addressSpace, 0},
        RoomCase{"nothingKnown", facts({}, {}, {}, {}, 1 * GiB, 0.5 * GiB, 0.25 * GiB), kvr::MemoryBound::none, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// Control groups as /proc/self/cgroup names them, in either layout, with the
// limit, usage and statistics files below a root folder: a parent's limit
// holds for its children, and the group that leaves the least room is the
// bound, counted against what all its processes hold but the file cache.
struct GroupCase {
  const char* name;
  const char* cgroupText;
  std::map<std::string, std::string> files;  // below the root
  std::optional<kvr::ControlGroupLimit> limit;
};

void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.name; }

class ControlGroups : public ::testing::TestWithParam<GroupCase> {};

TEST_P(ControlGroups, GiveTheGroupThatLeavesTheLeastRoom) {
  kvr::test::TempDir root;
  for (const auto& [file, text] : GetParam().files) {
    fs::create_directories((root.path() / file).parent_path());
    kvr::test::writeFile((root.path() / file).string(), text);
  }
  const std::optional<kvr::ControlGroupLimit> got = kvr::controlGroupLimit(GetParam().cgroupText, root.path().string());
  ASSERT_EQ(got.has_value(), GetParam().limit.has_value());
  if (!got) return;
  EXPECT_EQ(got->limit, GetParam().limit->limit);
  EXPECT_EQ(got->used, GetParam().limit->used);
}

constexpr double MiB = 1024.0 * 1024.0;

INSTANTIATE_TEST_SUITE_P(
    Table, ControlGroups,
    ::testing::Values(
        GroupCase{"unifiedParentLimits", "0::/job/step\n",
                  {{"job/step/memory.max", "max\n"}, {"job/memory.max", "1073741824\n"}},
                  kvr::ControlGroupLimit{1073741824.0, 0}},
        GroupCase{"unifiedLeafTighter", "0::/job/step\n",
                  {{"job/step/memory.max", "536870912\n"}, {"job/memory.max", "1073741824\n"}},
                  kvr::ControlGroupLimit{536870912.0, 0}},
        GroupCase{"hybridUnifiedFolder", "0::/job\n", {{"unified/job/memory.max", "2147483648\n"}},
                  kvr::ControlGroupLimit{2147483648.0, 0}},
        // What the group holds, less the file cache the kernel drops first.
        GroupCase{"unifiedUsage", "0::/job\n",
                  {{"job/memory.max", "1073741824\n"},
                   {"job/memory.current", "629145600\n"},
                   {"job/memory.stat", "anon 524288000\nfile 104857600\nactive_file 0\ninactive_file 104857600\n"}},
                  kvr::ControlGroupLimit{1073741824.0, 500 * MiB}},
        // A group that has read a large file several times holds most of it
        // as active file cache, which the kernel reclaims all the same.
        GroupCase{"unifiedActiveFileCache", "0::/job\n",
                  {{"job/memory.max", "2147483648\n"},
                   {"job/memory.current", "1572864000\n"},
                   {"job/memory.stat", "anon 209715\nfile 1572654285\nactive_file 1541406720\n"
                                       "inactive_file 31247565\nshmem 0\n"}},
                  kvr::ControlGroupLimit{2147483648.0, 209715}},
        // A parent whose larger limit its other children have nearly used up
        // leaves less room than the group's own.
        GroupCase{"unifiedParentNearlyFull", "0::/job/step\n",
                  {{"job/step/memory.max", "536870912\n"},
                   {"job/step/memory.current", "0\n"},
                   {"job/memory.max", "1073741824\n"},
                   {"job/memory.current", "943718400\n"}},
                  kvr::ControlGroupLimit{1073741824.0, 900 * MiB}},
        // The first layout writes a value near 2^63 for "no limit"; a
        // container sees its own group as the root.
        GroupCase{"memoryController", "4:memory:/docker/abc\n3:cpu:/\n",
                  {{"memory/docker/abc/memory.limit_in_bytes", "9223372036854771712\n"},
                   {"memory/memory.limit_in_bytes", "3221225472\n"}},
                  kvr::ControlGroupLimit{3221225472.0, 0}},
        // Its statistics total the child groups' cache too.
        GroupCase{"memoryControllerUsage", "4:memory:/job\n",
                  {{"memory/job/memory.limit_in_bytes", "1073741824\n"},
                   {"memory/job/memory.usage_in_bytes", "734003200\n"},
                   {"memory/job/memory.stat", "cache 0\ninactive_file 1048576\ntotal_inactive_file 209715200\n"}},
                  kvr::ControlGroupLimit{1073741824.0, 500 * MiB}},
        GroupCase{"memoryControllerActiveFileCache", "4:memory:/job\n",
                  {{"memory/job/memory.limit_in_bytes", "2147483648\n"},
                   {"memory/job/memory.usage_in_bytes", "1572864000\n"},
                   {"memory/job/memory.stat", "cache 1572654285\nrss 209715\nactive_file 1541406720\n"
                                              "inactive_file 31247565\ntotal_cache 1572654285\n"
                                              "total_rss 209715\ntotal_active_file 1541406720\n"
                                              "total_inactive_file 31247565\n"}},
                  kvr::ControlGroupLimit{2147483648.0, 209715}},
        // A group of the first layout that does not total its children.
        GroupCase{"memoryControllerOwnFileCache", "4:memory:/job\n",
                  {{"memory/job/memory.limit_in_bytes", "1073741824\n"},
                   {"memory/job/memory.usage_in_bytes", "734003200\n"},
                   {"memory/job/memory.stat", "cache 209715200\nactive_file 104857600\ninactive_file 104857600\n"}},
                  kvr::ControlGroupLimit{1073741824.0, 500 * MiB}},
        // A parent that does not count its children's pages does not limit them.
        GroupCase{"memoryParentWithoutHierarchy", "4:memory:/job/step\n",
                  {{"memory/job/step/memory.limit_in_bytes", "1073741824\n"},
                   {"memory/job/memory.limit_in_bytes", "268435456\n"},
                   {"memory/job/memory.use_hierarchy", "0\n"}},
                  kvr::ControlGroupLimit{1073741824.0, 0}},
        GroupCase{"memoryParentWithHierarchy", "4:memory:/job/step\n",
                  {{"memory/job/step/memory.limit_in_bytes", "1073741824\n"},
                   {"memory/job/memory.limit_in_bytes", "268435456\n"},
                   {"memory/job/memory.use_hierarchy", "1\n"}},
                  kvr::ControlGroupLimit{268435456.0, 0}},
        GroupCase{"noLimitAnywhere", "0::/job\n", {{"job/memory.max", "max\n"}}, std::nullopt},
        GroupCase{"otherControllersOnly", "3:cpu,cpuacct:/job\n", {{"memory/job/memory.limit_in_bytes", "1024\n"}},
                  std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A real group of this machine's kernel, with another process holding
// memory in it: the limit is read with what the kernel counts of that
// process, which the run's own resident memory leaves out.
TEST(MemoryRoomNow, AControlGroupCountsWhatItsOtherProcessesHold) {
  kvr::test::MemoryGroup group(256 * 1048576);
  if (!group.made()) GTEST_SKIP() << group.whyNot();
  ASSERT_TRUE(group.holdMemory(96 * 1048576));
  const std::optional<kvr::ControlGroupLimit> read =
      kvr::controlGroupLimit(group.cgroupText(), kvr::test::MemoryGroup::root());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->limit, 256 * 1048576.0);
  EXPECT_GE(read->used, 96 * 1048576.0);
  EXPECT_LT(read->used, 128 * 1048576.0);
}

// A process that holds more resident pages than its group was charged for,
// as a child forked after its parent touched them, or one mapping libraries
// that other groups loaded: the room is what the group's own count leaves,
// not the limit less the process's resident memory.
TEST(MemoryRoomNow, AControlGroupLeavesWhatItsOwnCountLeaves) {
  constexpr std::uint64_t kLimit = 192 * 1048576, kInherited = 128 * 1048576;
  kvr::test::MemoryGroup group(kLimit);
  if (!group.made()) GTEST_SKIP() << group.whyNot();
  std::vector<char> inherited(kInherited, 1);  // resident here, charged to this group
  const kvr::test::ChildEnd end = kvr::test::runWorkInChild(
      [&group, &inherited]() -> std::string {
        if (!group.enter()) return "cannot enter the group";
        const kvr::MemoryFacts facts = kvr::memoryFactsNow();
        const kvr::MemoryRoom room = kvr::memoryRoomOf(facts);
        return std::to_string(inherited[kInherited / 2]) + " " + std::to_string(int(room.bound)) + " " +
               std::to_string(room.free()) + " " + std::to_string(facts.resident);
      },
      {});
  ASSERT_TRUE(end.inTime);
  std::istringstream said(end.said);
  int touched = 0, bound = 0;
  double free = 0, resident = 0;
  ASSERT_TRUE(said >> touched >> bound >> free >> resident) << end.said;
  EXPECT_EQ(bound, int(kvr::MemoryBound::controlGroup));
  ASSERT_GT(resident, double(kInherited)) << "the child did not hold its parent's pages";
  // What the child itself took since it entered: a few pages of its stack
  // and of the heap it wrote to.
  EXPECT_GT(free, double(kLimit) - 16 * 1048576.0);
  EXPECT_LE(free, double(kLimit));
}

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
