// The log sending dialog: its list, its selection, and sending and saving
// through a scripted log server and the dialog seam's fake.

#include "LogSendingDialog.h"

#include "LogServerSettings.h"
#include "LogsTestSupport.h"
#include "ScriptedLogServer.h"

#include "common/core/ApplicationConstants.h"
#include "interface/testing/EventWait.h"
#include "interface/testing/FakeDialogs.h"
#include "interface/testing/Gate.h"
#include "interface/testing/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using logtest::logLine;
using logtest::Reply;
using logtest::ScriptedLogServer;
using logtest::ServerMessage;

const QString kService = "Log sending service";

// Opens the same store as the program, by organization and application name. A QSettings cannot be
// copied, so the return builds it in the caller's place; changes made through the temporary are
// written out when it is destroyed.
QSettings programSettings() {
  return QSettings(QString::fromStdString(ORGANIZATION_NAME), QString::fromStdString(APPLICATION_NAME));
}

// The form's object names are the only way in here, so renaming logsTable in the form breaks these
// helpers.
QTableWidget& table(LogSendingDialog& dialog) { return *dialog.findChild<QTableWidget*>("logsTable"); }

QStringList column(LogSendingDialog& dialog, int column) {
  QStringList texts;
  for (int row = 0; row < table(dialog).rowCount(); ++row) texts << table(dialog).item(row, column)->text();
  return texts;
}

// Gives the names in row order, so the expected lists below run from newest to oldest.
QStringList checkedNames(LogSendingDialog& dialog) {
  QStringList names;
  for (int row = 0; row < table(dialog).rowCount(); ++row)
    if (table(dialog).item(row, 0)->checkState() == Qt::Checked) names << table(dialog).item(row, 0)->text();
  return names;
}

// A failed assertion leaves only this helper, not the test that called it. The exact match must
// find one cell, so a mistyped name is reported instead of passing over the check.
void check(LogSendingDialog& dialog, const QString& name, bool checked = true) {
  const auto items = table(dialog).findItems(name, Qt::MatchExactly);
  ASSERT_EQ(items.size(), 1) << name.toStdString();
  items.front()->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// click() does nothing on a disabled button, just as for a user.
void click(LogSendingDialog& dialog, const char* button) { dialog.findChild<QPushButton*>(button)->click(); }

int shownPage(LogSendingDialog& dialog) {
  return dialog.findChild<QStackedWidget*>("stackedStatusCommand")->currentIndex();
}

// qWaitFor keeps handling events while it waits. The scan's results are queued calls, so a plain
// sleep would never see them arrive.
bool waitUntilScanned(LogSendingDialog& dialog) {
  return QTest::qWaitFor([&] { return dialog.errorsScanned(); }, kvr::test::kPatientMs);
}

// isSending turns false only when the upload's thread object has been deleted. That comes after
// the dialog's own slot for `finished`, so the page shown and the final box can be checked once
// this returns.
bool waitUntilSent(LogSendingDialog& dialog) {
  return QTest::qWaitFor([&] { return !dialog.isSending(); }, kvr::test::kPatientMs);
}

// A server that holds its answer to the first message until the test lets it
// go, so that the test acts while the upload waits.
class FirstAnswerHeld {
public:
  // The script holds a pointer to this object, so the tests declare the FirstAnswerHeld before the
  // server that uses it and it is destroyed after it.
  ScriptedLogServer::Script script() {
    return [this](const ServerMessage&, int index) {
      if (index == 0) {
        // Set before the wait, so that the test learns the message has arrived while its answer is
        // still held.
        asked_ = true;
        // Bounded, so that a failed test cannot keep the server from ending.
        for (int i = 0; i < kvr::test::kPatientMs / 5 && !released_; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      // Every message gets the same good answer; the first one gets it late, after release() or
      // when the time is up.
      return Reply::Received;
    };
  }
  bool waitUntilAsked() const { return QTest::qWaitFor([this] { return asked_.load(); }, kvr::test::kPatientMs); }
  void release() { released_ = true; }

private:
  // Both flags are shared between the thread that runs the script and the test's thread, hence the
  // atomics.
  std::atomic<bool> asked_{false};
  std::atomic<bool> released_{false};
};

// Gives each test a fresh logs folder with the same five logs, no configured server and a fixed
// user name. Tests that send call useServer; the others rely on the settings being absent.
class LogSendingTest : public ::testing::Test {
protected:
  void SetUp() override {
    savedUser_ = qgetenv("USER");
    // The name holds a space so that the sending test can see how it appears in the folder name on
    // the server.
    qputenv("USER", "Jane Doe");
    programSettings().remove(logfiles::kLogServerHostKey);
    programSettings().remove(logfiles::kLogServerPortKey);
    // Four runs have ended, and the second and fourth of them hold an error. The fifth has a dump
    // beside it, counts as still running and must not be listed.
    logs.write("2024-05-01_08-00-00.log", logLine("info", "fine"));
    logs.write("2024-05-02_08-00-00.log", logLine("error", "Cannot read the mesh"));
    logs.write("2024-05-03_08-00-00.log", logLine("info", "fine too"));
    logs.write("2024-05-04_08-00-00.log", logLine("info", "Associated stack :") + logLine("error", "later"));
    logs.write("2024-05-05_08-00-00.log", logLine("info", "still running"));
    logs.write("2024-05-05_08-00-00.dump", "");
  }
  // Puts the variable back for the tests that run later in the same process.
  void TearDown() override { qputenv("USER", savedUser_); }

  void useServer(const ScriptedLogServer& server) {
    programSettings().setValue(logfiles::kLogServerHostKey, "127.0.0.1");
    // The port is the one the scripted server reports, so the tests need no fixed port to be free.
    programSettings().setValue(logfiles::kLogServerPortKey, server.port());
  }

  // Sends the named logs; `meanwhile` runs while the server holds its first answer.
  static void sendWhileHeld(LogSendingDialog& dialog, FirstAnswerHeld& held, const QStringList& names,
                            const std::function<void()>& meanwhile) {
    for (const QString& name : names) check(dialog, name);
    click(dialog, "sendButton");
    // Waiting for the first message makes sure `meanwhile` runs during the upload, neither before
    // it starts nor after it ends.
    ASSERT_TRUE(held.waitUntilAsked());
    meanwhile();
    held.release();
    ASSERT_TRUE(waitUntilSent(dialog));
  }

  QString logPath(const QString& name) const { return logs.path() + "/" + name + ".log"; }
  QString sentPath(const QString& name) const { return logs.path() + "/sent/" + name + ".log"; }

  logtest::FreshLogsFolder logs;
  kvr::test::FakeDialogs fake;

private:
  QByteArray savedUser_;
};

// The expected rows run from 05-04 down to 05-01. The log of 05-05 is missing because of its dump,
// and the log of 05-04 shows the stack text since that line comes before its error.
TEST_F(LogSendingTest, ListsEndedRunsNewestFirstWithTheirFirstError) {
  LogSendingDialog dialog;
  ASSERT_TRUE(waitUntilScanned(dialog));
  EXPECT_EQ(column(dialog, 0), QStringList({"2024-05-04_08-00-00", "2024-05-03_08-00-00", "2024-05-02_08-00-00",
                                            "2024-05-01_08-00-00"}));
  EXPECT_EQ(column(dialog, 1), QStringList({"Read log for details.", "", " Cannot read the mesh", ""}));
  EXPECT_TRUE(checkedNames(dialog).isEmpty());
  EXPECT_EQ(shownPage(dialog), 0);
  EXPECT_EQ(table(dialog).columnWidth(0), 200);
}

TEST_F(LogSendingTest, SelectsExactlyTheLogsWithErrors) {
  LogSendingDialog dialog;
  ASSERT_TRUE(waitUntilScanned(dialog));
  // Checks a log without an error first, to show that the button also clears marks and does not
  // just add them.
  check(dialog, "2024-05-03_08-00-00");
  click(dialog, "selectErrorLogsButton");
  EXPECT_EQ(checkedNames(dialog), QStringList({"2024-05-04_08-00-00", "2024-05-02_08-00-00"}));
}

// The logs are read for their errors on a thread of their own: the dialog
// opens with its list while a large log is still being read, and "Select all
// logs with error" waits for the last one.
TEST_F(LogSendingTest, LooksForErrorsAwayFromTheGuiThread) {
  // The gate and the counters are declared before the hook, and the hook before the dialog. They
  // are destroyed in reverse, so the dialog has joined its scanning thread before anything that
  // thread uses is gone.
  kvr::test::Gate gate;
  std::atomic<int> reading{0};
  std::atomic<bool> onGuiThread{false};
  const std::thread::id gui = std::this_thread::get_id();
  logsending::ScopedScanHook hook([&](const QString&) {
    if (std::this_thread::get_id() == gui) onGuiThread = true;
    ++reading;
    // The wait is bounded, so that a failed assertion cannot leave the dialog's destructor joining
    // a thread that never ends.
    gate.waitFor(std::chrono::milliseconds(kvr::test::kPatientMs));
  });
  LogSendingDialog dialog;
  EXPECT_FALSE(onGuiThread);
  // The count stays at 1 while the gate is shut, because one thread reads the logs one after the
  // other.
  ASSERT_TRUE(QTest::qWaitFor([&] { return reading == 1; }, kvr::test::kPatientMs));
  EXPECT_EQ(column(dialog, 0).size(), 4) << "listed before any log is read";
  // The hook is called before the first log is read, so no row can have its result yet.
  EXPECT_EQ(column(dialog, 1), QStringList({"Reading...", "Reading...", "Reading...", "Reading..."}));
  EXPECT_FALSE(dialog.findChild<QPushButton*>("selectErrorLogsButton")->isEnabled());
  // The button is still disabled, so this click must leave every box unchecked.
  click(dialog, "selectErrorLogsButton");
  EXPECT_TRUE(checkedNames(dialog).isEmpty());

  gate.open();
  ASSERT_TRUE(waitUntilScanned(dialog));
  // One call for each listed log; the running one is not read.
  EXPECT_EQ(reading, 4);
  EXPECT_EQ(column(dialog, 1), QStringList({"Read log for details.", "", " Cannot read the mesh", ""}));
  click(dialog, "selectErrorLogsButton");
  EXPECT_EQ(checkedNames(dialog), QStringList({"2024-05-04_08-00-00", "2024-05-02_08-00-00"}));
}

// Logs 05-02 and 05-04 make the first answer true. With both removed, 05-01 and 05-03 are left
// without an error, and the error added to 05-05 does not count.
TEST_F(LogSendingTest, TellsWhetherSomeLogHasAnError) {
  EXPECT_TRUE(LogSendingDialog::hasLogsWithErrors());
  QFile::remove(logPath("2024-05-02_08-00-00"));
  QFile::remove(logPath("2024-05-04_08-00-00"));
  // The running log's error does not count: it is not listed.
  logtest::appendToFile(logPath("2024-05-05_08-00-00"), logLine("error", "now"));
  EXPECT_FALSE(LogSendingDialog::hasLogsWithErrors());
}

// The answers are queued in the order they are asked for: the box for sending, then the folder and
// the box for saving, as saving looks at the selection only after the folder is chosen.
TEST_F(LogSendingTest, AsksForASelectionBeforeSendingOrSaving) {
  fake.answerMessageBox(QMessageBox::Ok, "No log selected");
  fake.answerExistingFolder(logs.path(), "Choose directory to save logs");
  fake.answerMessageBox(QMessageBox::Ok, "No log selected");
  LogSendingDialog dialog;
  click(dialog, "sendButton");
  click(dialog, "saveLogsButton");
  ASSERT_EQ(fake.asked().size(), 3u);
  EXPECT_EQ(fake.asked()[0].text, "Please select a log file.");
  // This box is opened without a parent, unlike those that go through showMsg.
  EXPECT_EQ(fake.asked()[0].messageBox.parent, nullptr);
  EXPECT_FALSE(dialog.isSending());
}

// SetUp removed the host setting, so sending stops at that check although a log is selected.
TEST_F(LogSendingTest, SendsNothingWithoutAConfiguredServer) {
  fake.answerMessageBox(QMessageBox::Ok, kService);
  LogSendingDialog dialog;
  check(dialog, "2024-05-02_08-00-00");
  click(dialog, "sendButton");
  ASSERT_EQ(fake.asked().size(), 1u);
  EXPECT_TRUE(fake.asked()[0].text.contains("logServerHost")) << fake.asked()[0].text.toStdString();
  EXPECT_EQ(fake.asked()[0].messageBox.icon, QMessageBox::Warning);
  EXPECT_FALSE(dialog.isSending());
  EXPECT_EQ(shownPage(dialog), 0);
  EXPECT_TRUE(QFile::exists(logPath("2024-05-02_08-00-00")));
}

TEST_F(LogSendingTest, SendsTheCheckedLogsAndFilesThemAsSent) {
  ScriptedLogServer server;
  useServer(server);
  fake.answerMessageBox(QMessageBox::Ok, kService);
  LogSendingDialog dialog;
  // The second and fourth rows.
  check(dialog, "2024-05-03_08-00-00");
  check(dialog, "2024-05-01_08-00-00");
  click(dialog, "sendButton");
  // The page changes before the click returns, so no waiting is needed here.
  EXPECT_EQ(shownPage(dialog), 1);
  ASSERT_TRUE(waitUntilSent(dialog));

  EXPECT_EQ(fake.asked()[0].text, "Logs sent successfully");
  EXPECT_EQ(shownPage(dialog), 0);
  // The sent logs were rows 1 and 3, counted from 0. Two rows that are not neighbours show that
  // removing one does not make the loop miss the other.
  EXPECT_EQ(column(dialog, 0), QStringList({"2024-05-04_08-00-00", "2024-05-02_08-00-00"}));
  const auto files = server.files();
  ASSERT_EQ(files.size(), 2u);
  // The server's folder comes from the user name set in SetUp, with its space turned into an
  // underscore.
  EXPECT_EQ(files.at("Jane_Doe/2024-05-03_08-00-00.log"), logLine("info", "fine too"));
  EXPECT_EQ(files.at("Jane_Doe/2024-05-01_08-00-00.log"), logLine("info", "fine"));
  // Each sent log has to be gone from its old place and present in the new one: a move, not a
  // copy.
  for (const QString name : {"2024-05-03_08-00-00", "2024-05-01_08-00-00"}) {
    EXPECT_FALSE(QFile::exists(logPath(name))) << name.toStdString();
    EXPECT_TRUE(QFile::exists(sentPath(name))) << name.toStdString();
  }
}

// The log of 05-03 is checked after the upload has taken its list of names. It must stay in the
// folder, keep its row and keep its mark.
TEST_F(LogSendingTest, FilesAsSentOnlyTheLogsThatWereSent) {
  FirstAnswerHeld held;
  ScriptedLogServer server(held.script());
  useServer(server);
  fake.answerMessageBox(QMessageBox::Ok, kService);
  LogSendingDialog dialog;
  // Checked while the upload runs: not part of it.
  sendWhileHeld(dialog, held, {"2024-05-01_08-00-00"}, [&] { check(dialog, "2024-05-03_08-00-00"); });

  EXPECT_EQ(server.files().size(), 1u);
  EXPECT_TRUE(QFile::exists(sentPath("2024-05-01_08-00-00")));
  EXPECT_TRUE(QFile::exists(logPath("2024-05-03_08-00-00")));
  EXPECT_EQ(checkedNames(dialog), QStringList({"2024-05-03_08-00-00"}));
}

// A failed upload says so in one box, naming its cause: the first error,
// not what followed from it (a closed connection's late time-out).
TEST_F(LogSendingTest, ReportsAFailedUploadInOneBoxAndKeepsTheLogs) {
  // One case has the server answer wrongly, the other has it close the connection. Both must end
  // in a warning that starts with "Transfer aborted" and gives the first error.
  const struct {
    Reply reply;
    const char* text;
  } cases[] = {
      {Reply::Wrong, "Transfer aborted: Bad command. Data received: Rejected!!"},
      {Reply::Close, "Transfer aborted: The host terminated the connection."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Reply reply = c.reply;
    ScriptedLogServer server([reply](const ServerMessage&, int) { return reply; });
    useServer(server);
    // A new fake for each case, so that the count of boxes below starts at zero each time.
    kvr::test::FakeDialogs boxes;
    boxes.answerMessageBox(QMessageBox::Ok, kService);
    LogSendingDialog dialog;
    check(dialog, "2024-05-02_08-00-00");
    click(dialog, "sendButton");
    ASSERT_TRUE(waitUntilSent(dialog));
    ASSERT_EQ(boxes.asked().size(), 1u) << boxes.askedTitles().join(", ").toStdString();
    EXPECT_EQ(boxes.asked()[0].text, c.text);
    EXPECT_EQ(boxes.asked()[0].messageBox.icon, QMessageBox::Warning);
    EXPECT_EQ(shownPage(dialog), 0);
    // A failed upload moves nothing, so the file and all four rows are still there and the user
    // can send again.
    EXPECT_TRUE(QFile::exists(logPath("2024-05-02_08-00-00")));
    EXPECT_EQ(table(dialog).rowCount(), 4);
  }
}

// Cancel is clicked while the first answer is held, so the request is in place before the upload
// can go on. The server then sees that one message and no more, and neither log is filed as sent.
TEST_F(LogSendingTest, CancelStopsTheUpload) {
  FirstAnswerHeld held;
  ScriptedLogServer server(held.script());
  useServer(server);
  fake.answerMessageBox(QMessageBox::Ok, kService);
  LogSendingDialog dialog;
  sendWhileHeld(dialog, held, {"2024-05-02_08-00-00", "2024-05-01_08-00-00"}, [&] { click(dialog, "cancelButton"); });
  // No cause follows the words, because a cancel reports no error.
  EXPECT_EQ(fake.asked().front().text, "Transfer aborted");
  EXPECT_EQ(server.messages().size(), 1u);
  EXPECT_EQ(table(dialog).rowCount(), 4);
  EXPECT_TRUE(QFile::exists(logPath("2024-05-02_08-00-00")));
}

// The inner block destroys the dialog while the server still holds its answer; the upload must
// then run to its end without it.
TEST_F(LogSendingTest, AnUploadOutlivesItsClosedDialogQuietly) {
  FirstAnswerHeld held;
  ScriptedLogServer server(held.script());
  useServer(server);
  {
    LogSendingDialog dialog;
    check(dialog, "2024-05-02_08-00-00");
    click(dialog, "sendButton");
    ASSERT_TRUE(held.waitUntilAsked());
  }
  held.release();
  ASSERT_TRUE(server.waitUntilDone());
  // The upload's last signals arrive with no dialog to take them: no box, no
  // move. (Its thread is the dialog's, out of reach once the dialog has gone:
  // nothing of it can be waited for, only a while given.)
  QTest::qWait(200);
  // The file did reach the server, yet it stays in the logs folder: the slot that moves it went
  // with the dialog.
  EXPECT_EQ(server.files().size(), 1u);
  EXPECT_EQ(server.messages().back().kind, "Finished");
  EXPECT_TRUE(QFile::exists(logPath("2024-05-02_08-00-00")));
  EXPECT_TRUE(fake.asked().empty());
}

TEST_F(LogSendingTest, ReportsALogThatCouldNotBeFiledAsSent) {
  ScriptedLogServer server;
  useServer(server);
  // A file where the "sent" folder should be: nothing can be moved into it.
  logs.write("sent", "in the way");
  // Two answers are needed: the upload itself succeeds and says so, then the failed move opens a
  // second box.
  fake.answerMessageBox(QMessageBox::Ok, kService);
  fake.answerMessageBox(QMessageBox::Ok, kService);
  LogSendingDialog dialog;
  QStringList errors;
  // Listens to the signal next to the dialog's own connection, to check that it is emitted once
  // and with the same text as the box.
  QObject::connect(&dialog, &LogSendingDialog::error, [&](const QString& text) { errors << text; });
  check(dialog, "2024-05-01_08-00-00");
  click(dialog, "sendButton");
  ASSERT_TRUE(waitUntilSent(dialog));
  const QString expected = "Impossible to rename the file " + logPath("2024-05-01_08-00-00") + " to " +
                           sentPath("2024-05-01_08-00-00");
  EXPECT_EQ(errors, QStringList({expected}));
  ASSERT_EQ(fake.asked().size(), 2u);
  EXPECT_EQ(fake.asked()[1].text, expected);
  // The log was received but could not be moved, so its file and its row both stay.
  EXPECT_TRUE(QFile::exists(logPath("2024-05-01_08-00-00")));
  EXPECT_EQ(table(dialog).rowCount(), 4);
}

// One of the two checked logs already has a file of its name in the target. That file must keep
// its content, and the other log must still be copied.
TEST_F(LogSendingTest, SavesCopiesWithoutOverwriting) {
  QTemporaryDir target;
  logtest::writeFile(target.filePath("2024-05-02_08-00-00.log"), "saved earlier");
  fake.answerExistingFolder(target.path(), "Choose directory to save logs");
  LogSendingDialog dialog;
  check(dialog, "2024-05-02_08-00-00");
  check(dialog, "2024-05-04_08-00-00");
  click(dialog, "saveLogsButton");
  EXPECT_EQ(logtest::readFile(target.filePath("2024-05-02_08-00-00.log")), "saved earlier");
  EXPECT_EQ(logtest::readFile(target.filePath("2024-05-04_08-00-00.log")),
            logtest::readFile(logPath("2024-05-04_08-00-00")));
  EXPECT_EQ(QDir(target.path()).count(), 4u);  // ".", ".." and the two logs
  EXPECT_TRUE(QFile::exists(logPath("2024-05-04_08-00-00"))) << "a copy, not a move";
}

}  // namespace
