// Run stamps, stems shared by a run's files, and the exclusively created dump.

#include "CrashDump.h"
#include "RunFiles.h"
#include "common/testsupport/TempDir.h"

#include <QDateTime>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <limits>
#include <stdexcept>

namespace fs = boost::filesystem;
using kvr::test::TempDir;

TEST(RunStamp, IsTheLocalTimeInTheFileNameForm) {
  // The last value is 2024-12-31 23:59:59 UTC, so zones east of it must already show 2025.
  for (const std::time_t t : {std::time_t(0), std::time_t(1715000000), std::time_t(1735689599)}) {
    // Qt converts the same second to local time on its own, which makes the check hold in whatever
    // time zone the test runs.
    const QString expected = QDateTime::fromSecsSinceEpoch(t).toString("yyyy-MM-dd_hh-mm-ss");
    EXPECT_EQ(applog::runStamp(t), expected.toStdString()) << t;
  }
}

TEST(RunStamp, WithoutLocalTimeThrows) {
  try {
    // The year of the largest 64-bit time_t does not fit the int of std::tm, so localtime_r
    // returns null.
    applog::runStamp(std::numeric_limits<std::time_t>::max());
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "could not convert calendar time to local time");
  }
}

struct StemCase {
  const char* name;
  std::vector<std::string> existing;
  std::string refused;  // a stem that the claim turns down (another run took it meanwhile)
  std::string expected;
};
// GoogleTest finds this by its name and prints a failing case by its name instead of its bytes.
void PrintTo(const StemCase& c, std::ostream* os) { *os << c.name; }

class StemPick : public ::testing::TestWithParam<StemCase> {};

TEST_P(StemPick, SkipsStemsWithALogOrADump) {
  TempDir folder;
  const std::string stamp = "2024-05-06_10-11-12";
  for (const std::string& name : GetParam().existing) kvr::test::writeFile(folder.file(name), "x");
  // This claim creates no file, it only accepts or refuses. In ClaimRefused the bare stem is free
  // on disk but turned down, so the search goes on to "_2".
  const unsigned suffix = applog::pickStemSuffix(folder.path(), stamp, 1,
                                                 [&](const std::string& stem) { return stem != GetParam().refused; });
  EXPECT_EQ(applog::stemName(stamp, suffix), GetParam().expected);
}

// In LogAndNextDumpTaken the log blocks suffix 1 and the dump blocks suffix 2, which leaves 3:
// either file alone takes a stem. In OtherFilesDoNotCount one log belongs to the next second and
// ".txt" is not looked for.
INSTANTIATE_TEST_SUITE_P(
    Cases, StemPick,
    ::testing::Values(StemCase{"FreeFolder", {}, "", "2024-05-06_10-11-12"},
                      StemCase{"LogTaken", {"2024-05-06_10-11-12.log"}, "", "2024-05-06_10-11-12_2"},
                      StemCase{"DumpTaken", {"2024-05-06_10-11-12.dump"}, "", "2024-05-06_10-11-12_2"},
                      StemCase{"LogAndNextDumpTaken",
                               {"2024-05-06_10-11-12.log", "2024-05-06_10-11-12_2.dump"},
                               "",
                               "2024-05-06_10-11-12_3"},
                      StemCase{"OtherFilesDoNotCount",
                               {"2024-05-06_10-11-13.log", "2024-05-06_10-11-12.txt"},
                               "",
                               "2024-05-06_10-11-12"},
                      StemCase{"ClaimRefused", {}, "2024-05-06_10-11-12", "2024-05-06_10-11-12_2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CreateLockedExclusively, TakesAFreeNameOnceAndHoldsItsLock) {
  TempDir folder;
  const fs::path dump = folder.path() / "run.dump";
  const int fd = applog::createLockedExclusively(dump);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(fs::is_regular_file(dump));
  // The name is refused even to the process that created it. errno is read right after, before
  // another call can change it.
  EXPECT_EQ(applog::createLockedExclusively(dump), -1);
  EXPECT_EQ(errno, EEXIST);

  // Another open description of the file (as another process has) cannot lock it.
  const int other = ::open(dump.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  // flock locks belong to the open file description, so a second open conflicts even within one
  // process; LOCK_NB makes it fail at once instead of waiting.
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
  ::close(fd);
  // Closing the descriptor released the lock, which shows that it was what refused the attempt
  // before.
  EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  ::close(other);
}
