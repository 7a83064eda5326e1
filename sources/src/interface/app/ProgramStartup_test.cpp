// The steps of the program's start, each on its own: plug-in paths, names,
// surface format, locale, look, the update offer against fake maintenance
// tools, the box without resources, and the guard of the event loop.

#include "interface/app/ProgramStartup.h"

#include "common/core/Log.h"
#include "interface/app/FakeMaintenanceTool.h"
#include "interface/app/ProductSettings.h"
#include "interface/app/UpdateCheck.h"
#include "interface/testing/FakeDialogs.h"
#include "interface/testing/QtPrinters.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QIcon>
#include <QSurfaceFormat>
#include <QTextCodec>
#include <QTextStream>
#include <QThread>

#include <boost/locale/info.hpp>
#include <gtest/gtest.h>

#include <iostream>
#include <locale>
#include <stdexcept>

namespace {

using kvr::test::FakeDialogs;
using kvr::test::FakeMaintenanceTool;

// Keeps the texts in the order they were logged. Tests compare the whole list, so an extra or
// missing record fails them too.
std::vector<std::string> messages(const kvr::log::CaptureSink& log) {
  std::vector<std::string> texts;
  for (const auto& record : log.records()) texts.push_back(record.message);
  return texts;
}

TEST(ProgramStartup, ApplicationFolderGoesFirstAndQtsFoldersStay) {
  const QStringList before = QCoreApplication::libraryPaths();
  const QString folder = QCoreApplication::applicationDirPath();
  // The paths are logged at debug severity, so the level is lowered for this test, before the call
  // whose records are captured.
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);
  kvr::log::CaptureSink log;
  prependApplicationFolderToLibraryPaths();
  const QStringList after = QCoreApplication::libraryPaths();
  // The list belongs to the whole process. It is put back before the checks, so a failing one
  // cannot leave later tests with changed paths.
  QCoreApplication::setLibraryPaths(before);

  QStringList expected = before;
  expected.removeAll(folder);
  expected.prepend(folder);
  EXPECT_EQ(after, expected);
  // Two entries are the least that proves the point: the application folder and one folder of
  // Qt's.
  EXPECT_GE(after.size(), 2) << "Qt's plug-in folder is kept: SVG icons and GIF animations need it";

  std::vector<std::string> records{"QT plugins path :"};
  for (const QString& path : after) records.push_back(path.toStdString());
  EXPECT_EQ(messages(log), records);
}

TEST(ProgramStartup, NamesAndCodec) {
  // A different name goes in first, so the check below passes only if setProgramNames really wrote
  // the name.
  QCoreApplication::setApplicationName("other");
  setProgramNames();
  EXPECT_EQ(QCoreApplication::organizationName(), "Kelvara");
  EXPECT_EQ(QCoreApplication::applicationName(), "Pelorix");
  // This literal has to move with APPLICATION_VERSION, and the 1.5.0 offered in the tests below
  // has to stay newer than it.
  EXPECT_EQ(QCoreApplication::applicationVersion(), "1.4.12");
  EXPECT_EQ(QTextCodec::codecForLocale()->name(), "UTF-8");
}

TEST(ProgramStartup, SurfaceFormatForTheViewersOpenGLWidget) {
  const QSurfaceFormat before = QSurfaceFormat::defaultFormat();
  setViewerSurfaceFormat();
  const QSurfaceFormat format = QSurfaceFormat::defaultFormat();
  // The default format is process-wide too: the copy in format is checked after the earlier
  // default is back.
  QSurfaceFormat::setDefaultFormat(before);
  EXPECT_EQ(format.depthBufferSize(), 24);
  EXPECT_EQ(format.profile(), QSurfaceFormat::CoreProfile);
  EXPECT_EQ(format.majorVersion(), 3);
  EXPECT_EQ(format.minorVersion(), 2);
  EXPECT_EQ(format.samples(), 0);
  EXPECT_EQ(format.alphaBufferSize(), 8);
}

TEST(ProgramStartup, GlobalLocaleComesFromBoostLocale) {
  setGlobalLocale();
  // The classic locale has no Boost.Locale info facet, so finding one shows that the locale was
  // replaced.
  const bool global = std::has_facet<boost::locale::info>(std::locale());
  // std::cout is asked separately because it keeps its own locale: changing the global one does
  // not reach a stream that already exists. For the same reason the restoring below takes both a
  // global call and an imbue.
  const bool console = std::has_facet<boost::locale::info>(std::cout.getloc());
  std::locale::global(std::locale::classic());
  std::cout.imbue(std::locale::classic());
  EXPECT_TRUE(global);
  EXPECT_TRUE(console);
}

TEST(ProgramStartup, IconAndDarkStyleSheet) {
  // The instance is handed out as a QCoreApplication, while style sheets need the QApplication.
  // The test program must have created one, or the cast gives null.
  auto& app = *qobject_cast<QApplication*>(QCoreApplication::instance());
  applyProgramLook(app);
  QFile sheet(":/dark.qss");
  ASSERT_TRUE(sheet.open(QFile::ReadOnly | QFile::Text));
  EXPECT_EQ(app.styleSheet(), QTextStream(&sheet).readAll());
  EXPECT_FALSE(QApplication::windowIcon().isNull());
  // Clears the look again, so that widgets of later tests are not drawn with the dark sheet.
  app.setStyleSheet(QString());
  QApplication::setWindowIcon(QIcon());
}

TEST(ProgramStartup, BoxWithoutResources) {
  FakeDialogs dialogs;
  // The answer is prepared first because the box is asked for and answered within the call below.
  dialogs.answerMessageBox(QMessageBox::Ok);
  showResourcesNotFound();
  ASSERT_EQ(dialogs.asked().size(), 1u);
  EXPECT_EQ(dialogs.asked().front().messageBox.title, "");
  EXPECT_EQ(dialogs.asked().front().messageBox.text, "Simulation resources not found.\nPlease contact Kelvara!");
  // No parent is possible here: main shows this box before it creates a window.
  EXPECT_EQ(dialogs.asked().front().messageBox.parent, nullptr);
}

TEST(ProgramStartup, EventLoopGuard) {
  // Without an exception the loop's own result passes through unchanged.
  EXPECT_EQ(runGuardedEventLoop([] { return 3; }), 3);

  kvr::log::CaptureSink log;
  // A std::exception gives two records, the fixed line and then its text, both fatal.
  EXPECT_EQ(runGuardedEventLoop([]() -> int { throw std::runtime_error("lost"); }), -1);
  EXPECT_EQ(messages(log), (std::vector<std::string>{"Unhandle exception, closing application : ", "lost"}));
  EXPECT_EQ(log.records().front().severity, kvr::log::Severity::fatal);

  // Emptied so that the next comparison sees the second run's records alone.
  log.clear();
  // An int is no std::exception, so it reaches the catch-all branch. That has no text to show and
  // logs a single line, without the colon.
  EXPECT_EQ(runGuardedEventLoop([]() -> int { throw 7; }), -1);
  EXPECT_EQ(messages(log), std::vector<std::string>{"Unhandle exception, closing application"});
}

// Opening the command line's project and showing the window run under the
// event loop's guard: what they throw ends the program with its exit code.
TEST(ProgramStartup, TheWindowsStartIsGuardedLikeTheEventLoop) {
  bool looped = false;
  const auto loop = [&looped] {
    looped = true;
    return 0;
  };
  kvr::log::CaptureSink log;
  EXPECT_EQ(runGuardedProgram([] { throw std::runtime_error("project unreadable"); }, loop), -1);
  // The exception leaves the guarded lambda before the loop is called, so the flag is still false
  // and the later run can use it again.
  EXPECT_FALSE(looped);
  EXPECT_EQ(messages(log), (std::vector<std::string>{"Unhandle exception, closing application : ", "project unreadable"}));
  EXPECT_EQ(log.records().front().severity, kvr::log::Severity::fatal);

  bool started = false;
  EXPECT_EQ(runGuardedProgram([&started] { started = true; }, loop), 0);
  EXPECT_TRUE(started && looped);
}

// Runs the offer against a fake maintenance tool and fake dialogs, made anew for each test. The
// setting is removed before and after, since the store outlives the process and a switched-off
// check left there would silence the offer. Removed means switched on: the tests that set nothing
// still expect the tool to run.
class UpdateOfferTest : public ::testing::Test {
protected:
  void SetUp() override { productSettings().remove(kCheckUpdatesOnStartupSetting); }
  void TearDown() override { productSettings().remove(kCheckUpdatesOnStartupSetting); }

  FakeMaintenanceTool tool;
  FakeDialogs dialogs;
};

TEST_F(UpdateOfferTest, NothingToOfferGoesOnWithoutAsking) {
  const struct {
    const char* name;
    std::string version;  // offered; empty: the tool fails
    bool checkOnStartup;
  } cases[] = {
      {"check switched off", "2.0.0", false},
      {"up to date", "1.4.12", true},
      {"the tool fails", "", true},
  };
  for (const auto& c : cases) {
    // Set in each round, so the switched-off state of the first case does not carry over to the
    // next ones.
    setUpdateCheckOnStartupEnabled(c.checkOnStartup);
    if (c.version.empty())
      tool.answer("", "cannot reach the server", 1);
    else
      tool.offerVersion(c.version);
    EXPECT_EQ(offerProductUpdate(), UpdateOffer::GoOn) << c.name;
    // This case has to stay first in the table. The tool is shared by all rounds, and after
    // another case its record could hold that round's arguments.
    if (!c.checkOnStartup) {
      EXPECT_TRUE(tool.recordedArguments().isEmpty()) << "the tool was run";
    }
  }
  // Checked once after the loop, as the fake has gathered the questions of all three rounds.
  EXPECT_TRUE(dialogs.asked().empty());
}

TEST_F(UpdateOfferTest, DeclinedOfferGoesOn) {
  // 1.5.0 is newer than 1.4.12 because the majors are equal and 5 is greater than 4.
  tool.offerVersion("1.5.0");
  dialogs.answerDialog(QDialog::Rejected, "A new version of Pelorix is available");
  EXPECT_EQ(offerProductUpdate(), UpdateOffer::GoOn);
  // The check is the only run on record, so declining did not start the upgrade.
  EXPECT_EQ(tool.recordedArguments(), QStringList{"--checkupdates"});
}

TEST_F(UpdateOfferTest, AcceptedOfferStartsTheUpgrade) {
  tool.offerVersion("1.5.0");
  dialogs.answerDialog(QDialog::Accepted, "A new version of Pelorix is available");
  EXPECT_EQ(offerProductUpdate(), UpdateOffer::UpgradeLaunched);
  // The detached run replaces the check's record when it gets going.
  const QDeadlineTimer deadline(5000);
  while (tool.recordedArguments() != QStringList{"--updater"} && !deadline.hasExpired()) QThread::msleep(20);
  // The wait above looks every 20 ms for at most 5 seconds and ends without failing. This
  // comparison is what fails on a timeout, and it shows the arguments found instead.
  EXPECT_EQ(tool.recordedArguments(), QStringList{"--updater"});
}

TEST_F(UpdateOfferTest, UpgradeThatDoesNotStartIsReportedAndStartGoesOn) {
  tool.offerVersion("1.5.0");
  dialogs.answerDialog(
      [this](QDialog& dialog) {
        // The tool has to exist for the check and be gone for the launch. The open dialog lies
        // between the two, so the removal happens there, just before accepting.
        tool.remove();
        dialog.accept();
      },
      "A new version of Pelorix is available");
  dialogs.answerMessageBox(QMessageBox::Ok, "Product upgrade failed");
  EXPECT_EQ(offerProductUpdate(), UpdateOffer::GoOn);
  // Only message boxes are counted, because the update dialog was asked as well.
  const auto boxes = dialogs.asked(dialogs::Kind::MessageBox);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes.front().messageBox.icon, QMessageBox::Warning);
  EXPECT_EQ(boxes.front().messageBox.text, "Failed to launch product upgrade process, please check logs");
  EXPECT_EQ(boxes.front().messageBox.parent, nullptr);
}

}  // namespace
