// The program itself, started as a user would: a command line it does not
// understand ends it before anything starts; a locale the machine lacks, or a
// TIFF file in the project's folder that claims gigabytes, does not keep it
// from opening a project.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "common/image/TiffClaims_test.h"
#include "common/testsupport/MemoryBound.h"
#include "common/testsupport/TestIsolation.h"
#include "interface/testing/EventWait.h"
#include "interface/testing/QtPrinters.h"

namespace {

struct ProgramRun {
  int exitCode;
  QProcess::ExitStatus status;
  QString errorOutput;
};

ProgramRun runPelorix(const QStringList& arguments, const QString& home) {
  QProcessEnvironment environment = kvr::test::childEnvironment(home);
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  QProcess program;
  program.setProcessEnvironment(environment);
  program.start(PELORIX_PROGRAM, arguments);
  if (!program.waitForFinished(kvr::test::kPatientMs)) {
    program.kill();
    program.waitForFinished();
    return {-100, QProcess::CrashExit, "still running: a window is waiting"};
  }
  return {program.exitCode(), program.exitStatus(), QString::fromLocal8Bit(program.readAllStandardError())};
}

TEST(PelorixProgram, CommandLineErrorsEndItBeforeAnythingStarts) {
  const struct {
    QStringList arguments;
    QString message;
  } cases[] = {
      {{"--verbose"}, "unrecognised option '--verbose'"},
      {{"--projectFilePath"}, "the required argument for option '--projectFilePath' is missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    QTemporaryDir home;
    const ProgramRun run = runPelorix(c.arguments, home.path());
    EXPECT_EQ(run.status, QProcess::NormalExit) << "ended by a crash";
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.errorOutput.contains(c.message)) << run.errorOutput.toStdString();
    EXPECT_TRUE(run.errorOutput.contains("Allowed options:")) << run.errorOutput.toStdString();
    EXPECT_FALSE(QDir(home.path() + "/.local/share/Kelvara").exists()) << "logging started";
  }
}

// The example project water_sphere_cone as "p.vexa" in `home`'s folder "project".
boost::filesystem::path exampleProjectIn(const QTemporaryDir& home) {
  namespace fs = boost::filesystem;
  const fs::path project = fs::path(home.path().toStdString()) / "project";
  fs::create_directories(project / "data");
  const fs::path example = fs::path(PELORIX_RESOURCES_DIR) / "examples" / "water_sphere_cone";
  for (const char* mesh : {"sphere_d1mm.stl", "cylinder_1mm.stl"})
    fs::copy_file(example / "data" / mesh, project / "data" / mesh);
  fs::copy_file(example / "water_sphere_cone.vexa", project / "p.vexa");
  return project;
}

// The program, started on the project of its command line, until its log
// (all of it, in `log`) holds `awaited` or it ends; true when it got there
// still running. The program runs on until the caller ends it.
bool runUntilLogged(QProcess& program, const QString& home, const boost::filesystem::path& project,
                    const QString& awaited, QString& log) {
  program.start(PELORIX_PROGRAM, {"--projectFilePath", QString::fromStdString((project / "p.vexa").string())});
  // The log file is written line by line; the console copy is buffered.
  const QDir logs(home + "/.local/share/Kelvara/Pelorix/logs");
  return QTest::qWaitFor(
             [&] {
               log.clear();
               for (const QString& name : logs.entryList({"*.log"}, QDir::Files)) {
                 QFile file(logs.filePath(name));
                 if (file.open(QIODevice::ReadOnly)) log += QString::fromUtf8(file.readAll());
               }
               return log.contains(awaited) || program.state() == QProcess::NotRunning;
             },
             60000) &&
         program.state() == QProcess::Running;
}

void endProgram(QProcess& program) {
  program.kill();
  program.waitForFinished();
}

// LANG forwarded over ssh to a machine without that locale, and a numeric
// locale it lacks too: the program replaces both by the classic locale, says
// so once in its log, and goes on to open the project of its command line.
TEST(PelorixProgram, StartsUnderLocalesTheMachineLacks) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "the main window needs an X server";
  QTemporaryDir home;
  const boost::filesystem::path project = exampleProjectIn(home);
  QProcessEnvironment environment = kvr::test::childEnvironment(home.path());
  environment.remove("QT_QPA_PLATFORM");
  environment.remove("LC_ALL");
  environment.insert("LANG", "xx_YY.UTF-8");
  environment.insert("LC_NUMERIC", "zz_ZZ.UTF-8");
  QProcess program;
  program.setProcessEnvironment(environment);
  QString log;
  const bool opening = runUntilLogged(program, home.path(), project, "Project opened: ", log);
  endProgram(program);
  EXPECT_TRUE(opening) << "exit status " << program.exitCode() << "\n" << log.toStdString();
  EXPECT_EQ(log.count("Locale not installed on this machine"), 1) << log.toStdString();
  EXPECT_TRUE(log.contains("LANG=xx_YY.UTF-8, LC_NUMERIC=zz_ZZ.UTF-8")) << log.toStdString();
}

// A "projection" whose directory claims 156 M tiles, a sparse file of 1.25 GB
// that takes kilobytes on the disk: the project opens, its listing refuses
// the file naming it, and the program's memory never holds the claim.
TEST(PelorixProgram, OpensAProjectBesideATiffOfHundredsOfMillionsOfTiles) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "the main window needs an X server";
  QTemporaryDir home;
  const boost::filesystem::path project = exampleProjectIn(home);
  boost::filesystem::create_directories(project / "projections");
  const std::string bomb = (project / "projections" / "proj_0000.tif").string();
  kvr::test::writePieceArrayClaim(bomb, 156000000, true);
  QProcessEnvironment environment = kvr::test::childEnvironment(home.path());
  environment.remove("QT_QPA_PLATFORM");
  QProcess program;
  program.setProcessEnvironment(environment);
  QString log;
  const bool listed = runUntilLogged(program, home.path(), project, QString::fromStdString(bomb), log);
  // The highest resident memory of the program so far, its project open and its folder listed.
  std::uint64_t peak = 0;
  QFile status(QString("/proc/%1/status").arg(program.processId()));
  if (status.open(QIODevice::ReadOnly))
    for (const QString& line : QString::fromUtf8(status.readAll()).split('\n'))
      if (line.startsWith("VmHWM:")) peak = line.split(' ', Qt::SkipEmptyParts).value(1).toULongLong() * 1024;
  endProgram(program);
  ASSERT_TRUE(listed) << "exit status " << program.exitCode() << "\n" << log.toStdString();
  EXPECT_TRUE(log.contains("Project opened: ")) << log.toStdString();
  EXPECT_TRUE(log.contains("(its tile offsets hold 156000100 values)")) << log.toStdString();
  EXPECT_GT(peak, 0u);
  EXPECT_LT(peak, kvr::test::residentLimit(std::uint64_t(512) << 20)) << "resident memory peaked at " << peak;
}

}  // namespace
