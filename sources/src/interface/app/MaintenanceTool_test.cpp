// How the maintenance tool is found and started: by its absolute path, with
// its one argument passed whole, never through PATH or a shell.

#include "MaintenanceTool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "FakeMaintenanceTool.h"
#include "common/core/Log.h"
#include "ProductSettings.h"
#include "interface/testing/QtPrinters.h"

namespace {

// The path as the production lookup gives it, converted to QString for comparison with Qt paths.
QString toolPath() { return QFile::decodeName(getMaintenanceToolPath().c_str()); }

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
public:
  // The old value is saved in the initialiser list, before the body overwrites it. The name is
  // kept as a pointer, so it must outlive the object; a string literal does.
  ScopedEnvironment(const char* name, const QByteArray& value) : name_(name), saved_(qgetenv(name)) {
    qputenv(name, value);
  }
  ~ScopedEnvironment() { qputenv(name_, saved_); }

private:
  const char* name_;
  QByteArray saved_;
};

// The setting is removed first, because a value left there would win over the default place.
TEST(MaintenanceToolPath, IsInTheParentOfTheApplicationFolderWithoutSetting) {
  productSettings().remove(kMaintenanceToolPathSetting);
  QDir parent(QCoreApplication::applicationDirPath());
  ASSERT_TRUE(parent.cdUp());
  EXPECT_EQ(toolPath(), parent.absoluteFilePath("maintenancetool"));
}

// Nothing is written to the settings here: the test relies on the fake tool having registered its
// own path when it was built.
TEST(MaintenanceToolPath, IsTheSettingWhenSet) {
  kvr::test::FakeMaintenanceTool tool;
  EXPECT_EQ(toolPath(), tool.path());
}

// The blank in the folder name would cut the path in two if path and argument were joined into one
// command line.
TEST(MaintenanceToolRun, PassesItsArgumentWholeToAToolWhosePathHoldsABlank) {
  kvr::test::FakeMaintenanceTool tool("Program Files");
  tool.answer("out\n", "err\n");
  // Words, a variable and a wildcard that a shell would split and expand.
  const std::string argument = "--checkupdates $HOME * ;true";
  std::string out, err;
  EXPECT_TRUE(runMaintenanceTool(argument, out, err));
  // A list of exactly one element shows that the argument arrived unsplit and unexpanded; a shell
  // would have replaced $HOME and taken the semicolon as the end of a command.
  EXPECT_EQ(tool.recordedArguments(), QStringList{QString::fromStdString(argument)});
  EXPECT_EQ(out, "out\n");
  EXPECT_EQ(err, "err\n");
}

// Exit code 4 is an ending of the tool's own, so the outputs must reach both the caller and the
// log although the result is false.
TEST(MaintenanceToolRun, NonZeroExitFailsAndKeepsTheOutputs) {
  kvr::test::FakeMaintenanceTool tool;
  tool.answer("partial\n", "disk full\n", 4);
  kvr::log::CaptureSink log;
  std::string out, err;
  EXPECT_FALSE(runMaintenanceTool("--checkupdates", out, err));
  EXPECT_EQ(out, "partial\n");
  EXPECT_EQ(err, "disk full\n");
  EXPECT_TRUE(log.contains("Maintenance tool standard output: partial\n"));
  EXPECT_TRUE(log.contains("Maintenance tool error output: disk full\n"));
  EXPECT_TRUE(log.contains("Maintenance tool exit with error code 4 and following error message :disk full\n"));
}

TEST(MaintenanceToolRun, FileThatCannotBeExecutedFailsToStart) {
  kvr::test::FakeMaintenanceTool tool;
  // Without execute permission the file still exists, so it passes the presence check and fails at
  // the start itself: FailedToStart, not NotFound.
  ASSERT_TRUE(QFile::setPermissions(tool.path(), QFile::ReadOwner | QFile::WriteOwner));
  const MaintenanceToolRun run = executeMaintenanceTool("--checkupdates");
  EXPECT_EQ(run.status, MaintenanceToolRun::Status::FailedToStart);
  EXPECT_TRUE(run.failureReason.contains("could not be started")) << run.failureReason.toStdString();
}

TEST(MaintenanceToolRun, BareNameInTheSettingIsNotLookedUpInPath) {
  kvr::test::FakeMaintenanceTool tool;
  // The fake's folder goes to the front of PATH, so a lookup would find the tool; without this,
  // NotFound would prove nothing.
  const ScopedEnvironment path("PATH", QFile::encodeName(QFileInfo(tool.path()).absolutePath()) + ":" + qgetenv("PATH"));
  productSettings().setValue(kMaintenanceToolPathSetting, "maintenancetool");
  kvr::log::CaptureSink log;
  const MaintenanceToolRun run = executeMaintenanceTool("--checkupdates");
  EXPECT_EQ(run.status, MaintenanceToolRun::Status::NotFound);
  EXPECT_TRUE(run.failureReason.contains("not an absolute path")) << run.failureReason.toStdString();
  EXPECT_TRUE(log.contains("Failed to find maintenance tool \"maintenancetool\""));
  // The detached start has to refuse the bare name too, as it goes through the same check.
  EXPECT_FALSE(startMaintenanceToolDetached("--updater"));
  // Covers both attempts above: neither reached the fake.
  EXPECT_TRUE(tool.recordedArguments().isEmpty());
}

TEST(ProductUpgrade, StartsTheToolDetachedInUpdaterMode) {
  kvr::test::FakeMaintenanceTool tool("Program Files");
  kvr::log::CaptureSink log;
  ASSERT_TRUE(launchProductUpgrade());
  // The launch returns without waiting for the tool, so the arguments may be recorded a little
  // later; reading them at once would be a race.
  ASSERT_TRUE(tool.waitForRecordedArguments());
  EXPECT_EQ(tool.recordedArguments(), QStringList{"--updater"});
  EXPECT_TRUE(log.contains("Launching product upgrade process..."));
  const auto records = log.records();
  // The record itself is looked up, not just its text, because its severity is checked below.
  const auto started = std::find_if(records.begin(), records.end(), [&](const auto& record) {
    return record.message == "Executing maintenance tool : \n\"" + tool.path().toStdString() + "\" --updater";
  });
  // Must stop the test here, since the next line dereferences the iterator.
  ASSERT_NE(started, records.end());
  EXPECT_EQ(started->severity, kvr::log::Severity::warning);
}

TEST(ProductUpgrade, FailsWithoutTool) {
  kvr::test::FakeMaintenanceTool tool;
  // The file goes but the fake object stays, so the launch meets a tool that is no longer there.
  tool.remove();
  kvr::log::CaptureSink log;
  EXPECT_FALSE(launchProductUpgrade());
  EXPECT_TRUE(log.contains("Failed to run product maintenance tool."));
  // The execution record is written after the presence check, so its absence shows that the launch
  // stopped at that check.
  EXPECT_FALSE(log.contains("Executing maintenance tool"));
}

}  // namespace
