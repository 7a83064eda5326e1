// The end of the desktop program when work still runs after its window has
// closed ("Close anyway"): a bounded wait, then an end without the static
// destructors the running work still needs: status as given, no abort, no
// crash dump left behind.

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/testsupport/TestIsolation.h"
#include "interface/testing/EventWait.h"
#include "interface/testing/QtPrinters.h"

namespace {

// How long the program waits for its work before it ends anyway.
constexpr qint64 kBoundMs = 1500;

struct EndCase {
  const char* mode;
  const char* logged;  // a record the run's log holds
  qint64 atLeastMs;    // the bound where the work never ends: the program waits it out
};

// Every file below the folder whose name ends so.
QStringList filesEndingWith(const QString& folder, const QString& suffix) {
  QStringList files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (path.endsWith(suffix)) files << path;
  }
  return files;
}

QString logText(const QString& folder) {
  QString text;
  for (const QString& path : filesEndingWith(folder, ".log")) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) text += QString::fromUtf8(file.readAll());
  }
  return text;
}

TEST(ProgramEnd, WorkStillRunningEndsTheProgramCleanlyAfterABoundedWait) {
  const EndCase cases[] = {
      {"stops", "The running work stopped after", 0},
      {"hangs", "ending the program now", kBoundMs},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.mode);
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess program;
    program.setProcessEnvironment(kvr::test::childEnvironment(home.path()));
    QElapsedTimer clock;
    clock.start();
    program.start(PELORIX_RUNNING_WORK_PROGRAM, {c.mode, QString::number(kBoundMs)});
    ASSERT_TRUE(program.waitForFinished(kvr::test::kPatientMs)) << "the program did not end";
    // Bounded: never past ten times the bound, whatever the work does.
    EXPECT_LT(clock.elapsed(), 10 * kBoundMs);
    EXPECT_GE(clock.elapsed(), c.atLeastMs);
    const std::string errors = program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors;
    EXPECT_EQ(program.exitCode(), 0) << errors;
    EXPECT_EQ(errors.find("Destroyed while thread is still running"), std::string::npos) << errors;
    const QString log = logText(home.path());
    EXPECT_TRUE(log.contains(c.logged)) << log.toStdString();
    EXPECT_EQ(filesEndingWith(home.path(), ".dump"), QStringList{});
  }
}

}  // namespace
