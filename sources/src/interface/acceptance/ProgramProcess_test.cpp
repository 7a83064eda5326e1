// The built program run as a user runs it: a project given on the command
// line, logging to the console, in a home of its own on the test's X server.

#include "interface/acceptance/AcceptanceSupport_test.h"

#include "common/testsupport/TestIsolation.h"
#include "interface/testing/Screenshot.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using kvr::test::DisplayTest;

// The log file of the program's run, read a line at a time while it grows
// (the program flushes it after every record).
class RunLog {
public:
  explicit RunLog(const QString& logsFolder) : folder_(logsFolder) {}

  // Reads until a line contains text or the time is up.
  bool waitForLine(const QString& text, int timeoutMs, const QProcess& program) {
    QElapsedTimer timer;
    timer.start();
    while (!contains(text) && timer.elapsed() < timeoutMs && program.state() != QProcess::NotRunning) {
      kvr::test::settle(100);
      read();
    }
    read();
    return contains(text);
  }
  bool contains(const QString& text) const {
    return std::any_of(lines_.begin(), lines_.end(), [&](const QString& line) { return line.contains(text); });
  }
  // Lines of error or fatal severity ("<date> <time>: <error> message").
  QStringList errors() const {
    static const QRegularExpression severe(R"(^[^<]*: <(error|fatal)> )");
    QStringList found;
    for (const QString& line : lines_)
      if (severe.match(line).hasMatch()) found << line;
    return found;
  }
  QString all() const { return lines_.join('\n'); }

private:
  void read() {
    const QStringList logs = QDir(folder_).entryList({"*.log"}, QDir::Files, QDir::Name);
    if (logs.isEmpty()) return;
    QFile file(folder_ + "/" + logs.last());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return;
    lines_ = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  }

  QString folder_;
  QStringList lines_;
};

using ProgramProcess = DisplayTest;

TEST_F(ProgramProcess, OpensTheExampleGivenOnTheCommandLineWithoutAnError) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QString example = home.path() + "/projects/water_sphere_cone";
  ASSERT_TRUE(kvr::test::copyFolder(kvr::test::buildResourcesFolder() + "/examples/water_sphere_cone", example));
  const QString projectFile = example + "/water_sphere_cone.vexa";
  ASSERT_TRUE(QFileInfo::exists(projectFile));

  QProcessEnvironment environment = kvr::test::childEnvironment(home.path());
  environment.insert("QT_QPA_PLATFORM", "xcb");
  environment.remove("QT_QPA_PLATFORM_PLUGIN_PATH");
  // A user who has started this version before: no notes cover the window.
  {
    QSettings settings(home.path() + "/.config/Kelvara/Pelorix.conf", QSettings::NativeFormat);
    settings.setValue("version", "1.4.12");
  }
  QProcess program;
  program.setProcessEnvironment(environment);
  program.setWorkingDirectory(home.path());
  // The console gets the messages bare and unflushed; the run's log file has their severities.
  program.setStandardOutputFile(home.path() + "/console.txt");
  program.setStandardErrorFile(home.path() + "/errors.txt");
  program.start(PELORIX_PROGRAM, {"--console", "--projectFilePath", projectFile});
  ASSERT_TRUE(program.waitForStarted(kvr::test::kPatientMs)) << program.errorString().toStdString();
  RunLog log(home.path() + "/.local/share/Kelvara/Pelorix/logs");

  // The window says which project it opened once it has read it.
  const bool opened = log.waitForLine("Project opened: " + projectFile, 60000, program);
  // The window appears once the loading box has closed; then the 3-D view draws.
  const auto grabScreen = [] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); };
  QImage screen = grabScreen();
  if (opened && kvr::test::waitFor([&] { return !kvr::test::isUniform(screen = grabScreen()); })) {
    // What the shot is for people to look at: the 3-D view, drawn a moment
    // after the window; and any error of the window's first seconds in the log.
    kvr::test::settle(2000);
    screen = grabScreen();
  }
  const QString path = kvr::test::acceptanceShotsFolder() + "/process_water_sphere_cone.png";
  QDir().mkpath(kvr::test::acceptanceShotsFolder());
  const bool written = screen.save(path);
  const QStringList errors = log.errors();
  const bool wasRunning = program.state() == QProcess::Running;

  program.kill();
  program.waitForFinished(10000);

  EXPECT_TRUE(opened) << "the program never reported the project open; it wrote:\n" << log.all().toStdString();
  EXPECT_TRUE(wasRunning) << "the program ended by itself, exit code " << program.exitCode();
  EXPECT_TRUE(written) << path.toStdString();
  EXPECT_FALSE(kvr::test::isUniform(screen)) << "nothing on the screen";
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

}  // namespace
