// The desktop program ended by SIGINT or SIGTERM during a run stops as the
// console program does: the images in flight finish or vanish, the series
// record says the run was interrupted, the folder's lock goes, and the
// program ends within seconds with the status of a program the signal ended.

#include "common/image/AtomicFile.h"
#include "common/image/MadeFrom.h"
#include "common/testsupport/ProgramEndRecord.h"
#include "common/testsupport/TempDir.h"
#include "common/testsupport/TestIsolation.h"
#include "interface/testing/EventWait.h"
#include "runs/SmallProject_test.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;

// What the run left in its folder.
struct Left {
  int projections = 0;
  std::vector<std::string> others;  // neither an image nor the record: temporary files, the lock's name
  std::optional<std::string> state;  // the record's
};

Left leftIn(const fs::path& folder) {
  Left left;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name == "series.key") {
      const std::optional<kvr::MadeFrom> record = kvr::readRecord(entry.path());
      left.state = record ? record->settingValue("state") : std::nullopt;
    } else if (name.rfind("proj_", 0) == 0 && !kvr::isTemporaryFileName(name)) {
      ++left.projections;
    } else {
      left.others.push_back(name);
    }
  }
  return left;
}

class DesktopInterruptedRun : public ::testing::TestWithParam<int> {};

TEST_P(DesktopInterruptedRun, StopsAfterTheImagesInFlightAndRecordsIt) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "the main window needs an X server";
  kvr::test::TempDir dir;
  QTemporaryDir home;
  const fs::path out = dir.path() / "projections";
  const QString project = QString::fromStdString(
      runs::test::smallProject(dir, 5000, 1, [&out](World& w) { w.projectionsDirectory = out.string(); }));
  QProcess program;
  program.setProcessChannelMode(QProcess::MergedChannels);
  const kvr::test::ProgramEndRecord end;
  program.setProcessEnvironment(end.environment(kvr::test::childEnvironment(home.path())));
  program.start(PELORIX_INTERRUPTED_RUN_PROGRAM, {project});
  const bool writing = QTest::qWaitFor(
      [&] {
        return fs::exists(out / "proj_0000.tif") || fs::exists(out / "proj_0001.tif") ||
               program.state() == QProcess::NotRunning;
      },
      kvr::test::kPatientMs);
  ASSERT_TRUE(writing && program.state() == QProcess::Running) << program.readAll().toStdString();

  const auto [ended, endedAfterMs, recorded] = end.signalAndWait(program, GetParam(), kvr::test::kPatientMs);
  const std::string output = program.readAll().toStdString();
  ASSERT_TRUE(ended) << output;
  EXPECT_LT(endedAfterMs, 8000) << "a few seconds at most\n" << output;
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output;
  // A leak or an error the sanitizers found in our code changes the status.
  EXPECT_EQ(program.exitCode(), 128 + GetParam()) << output;
  if (recorded) {
    EXPECT_EQ(recorded->status, 128 + GetParam());
  }

  const Left left = leftIn(out);
  EXPECT_EQ(left.state, std::optional<std::string>("interrupted")) << output;
  EXPECT_EQ(left.others, std::vector<std::string>()) << "temporary files or the lock's name";
  EXPECT_GT(left.projections, 0);
  EXPECT_LT(left.projections, 5000);
}

INSTANTIATE_TEST_SUITE_P(Signals, DesktopInterruptedRun, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM"); });

}  // namespace
