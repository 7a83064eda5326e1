// The program itself, started as a user would: a command line it does not
// understand ends it before anything starts; a locale the machine lacks does
// not keep it from opening a project.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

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

// LANG forwarded over ssh to a machine without that locale, and a numeric
// locale it lacks too: the program replaces both by the classic locale, says
// so once in its log, and goes on to open the project of its command line.
TEST(PelorixProgram, StartsUnderLocalesTheMachineLacks) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "the main window needs an X server";
  namespace fs = boost::filesystem;
  QTemporaryDir home;
  const fs::path project = fs::path(home.path().toStdString()) / "project";
  fs::create_directories(project / "data");
  const fs::path example = fs::path(PELORIX_RESOURCES_DIR) / "examples" / "water_sphere_cone";
  for (const char* mesh : {"sphere_d1mm.stl", "cylinder_1mm.stl"})
    fs::copy_file(example / "data" / mesh, project / "data" / mesh);
  fs::copy_file(example / "water_sphere_cone.vexa", project / "p.vexa");

  QProcessEnvironment environment = kvr::test::childEnvironment(home.path());
  environment.remove("QT_QPA_PLATFORM");
  environment.remove("LC_ALL");
  environment.insert("LANG", "xx_YY.UTF-8");
  environment.insert("LC_NUMERIC", "zz_ZZ.UTF-8");
  QProcess program;
  program.setProcessEnvironment(environment);
  program.start(PELORIX_PROGRAM, {"--projectFilePath", QString::fromStdString((project / "p.vexa").string())});
  // The log file is written line by line; the console copy is buffered.
  const QDir logs(home.path() + "/.local/share/Kelvara/Pelorix/logs");
  QString log;
  const bool opening = QTest::qWaitFor(
                           [&] {
                             log.clear();
                             for (const QString& name : logs.entryList({"*.log"}, QDir::Files)) {
                               QFile file(logs.filePath(name));
                               if (file.open(QIODevice::ReadOnly)) log += QString::fromUtf8(file.readAll());
                             }
                             return log.contains("Project opened: ") || program.state() == QProcess::NotRunning;
                           },
                           60000) &&
                       program.state() == QProcess::Running;
  program.kill();
  program.waitForFinished();
  EXPECT_TRUE(opening) << "exit status " << program.exitCode() << "\n" << log.toStdString();
  EXPECT_EQ(log.count("Locale not installed on this machine"), 1) << log.toStdString();
  EXPECT_TRUE(log.contains("LANG=xx_YY.UTF-8, LC_NUMERIC=zz_ZZ.UTF-8")) << log.toStdString();
}

}  // namespace
