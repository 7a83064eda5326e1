// The program itself, started as a user would: a command line it does not
// understand ends it before anything starts.

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/testsupport/TestIsolation.h"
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
  if (!program.waitForFinished(20000)) {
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

}  // namespace
