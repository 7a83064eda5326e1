// Which logs may be sent, and the first error found in each.

#include "LogListing.h"
#include "LogsTestSupport.h"

#include "common/core/Log.h"
#include "interface/testing/QtPrinters.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

using logtest::logLine;

// sendableLogs promises no order, so the names are sorted here to compare them with a fixed list.
QStringList names(const QFileInfoList& logs) {
  QStringList names;
  for (const QFileInfo& log : logs) names << log.fileName();
  names.sort();
  return names;
}

// The folder holds one entry for each way a file can be offered or refused: by its suffix, by a
// dump of the same stem, by being the caller's own log, by lying in a subfolder, or by being a
// folder itself.
TEST(LogListingTest, OffersOnlyLogsOfRunsThatEnded) {
  logtest::FreshLogsFolder logs;
  logs.write("2024-05-01_08-00-00.log", "ended\n");
  logs.write("2024-05-02_08-00-00.log", "another instance, still running\n");
  logs.write("2024-05-02_08-00-00.dump", "");
  logs.write("2024-05-02_08-00-00.maps", "");
  logs.write("2024-05-03_08-00-00.log", "this run, after a rotation\n");
  logs.write("2024-05-03_09-00-00_2.log", "second run of a second\n");
  logs.write("notes.txt", "not a log\n");
  logs.write("old.log.tmp", "not a log\n");
  ASSERT_TRUE(QDir(logs.path()).mkpath("sent"));
  logtest::writeFile(logs.path() + "/sent/2024-04-01_08-00-00.log", "sent already\n");
  ASSERT_TRUE(QDir(logs.path()).mkpath("folder.log"));

  // The 2024-05-03_08-00-00 log has no dump beside it, so only the path given as `ownLog` keeps it
  // out.
  const QString ownLog = logs.path() + "/2024-05-03_08-00-00.log";
  EXPECT_EQ(names(logfiles::sendableLogs(logs.path(), ownLog)),
            QStringList({"2024-05-01_08-00-00.log", "2024-05-03_09-00-00_2.log"}));
  // With an empty `ownLog` the same log comes back, while 2024-05-02_08-00-00 stays out because of
  // its dump.
  EXPECT_EQ(names(logfiles::sendableLogs(logs.path(), {})),
            QStringList({"2024-05-01_08-00-00.log", "2024-05-03_08-00-00.log", "2024-05-03_09-00-00_2.log"}));
  // A missing folder gives an empty list, not an error.
  EXPECT_TRUE(logfiles::sendableLogs(logs.path() + "/missing", {}).isEmpty());
}

// Each case is a whole log and the summary expected of it. The summary keeps the text after the
// tag as it stands, so a leading space, as in " It failed", belongs to the expected value.
TEST(LogListingTest, SummarisesTheFirstErrorLine) {
  struct Case {
    const char* name;
    QByteArray log;
    QString summary;
  };
  // This line carries no error tag, so a summary for it can only come from the stack text itself.
  const QByteArray stack = logLine("info", "Associated stack :");
  const Case cases[] = {
      {"no error", logLine("info", "fine") + logLine("warning", "careful"), ""},
      {"empty log", "", ""},
      {"error", logLine("info", "fine") + logLine("error", "It failed"), " It failed"},
      {"first error only", logLine("error", "first") + logLine("error", "second"), " first"},
      {"stack before error", stack + logLine("error", "later"), "Read log for details."},
      {"error before stack", logLine("error", "earlier") + stack, " earlier"},
      {"stack and error on one line", "<error> Associated stack :\n", "Read log for details."},
      // The stack of an error is logged at debug, after its message.
      {"error before its stack at debug", logLine("error", "It failed") + logLine("debug", "Associated stack :"),
       " It failed"},
      {"stack at debug before error", logLine("debug", "Associated stack :") + logLine("error", "later"),
       "Read log for details."},
      {"fatal", logLine("info", "fine") + logLine("fatal", "Exception caught : x"), " Exception caught : x"},
      {"fatal tag first", logLine("fatal", "a <error> b"), " a <error> b"},
      {"tag in the message", logLine("info", "x <error> y <error> z"), " y <error> z"},
      {"case matters", logLine("Error", "no") + "associated stack :\n", ""},
      {"dump block", "<error> Stack trace found in dump file \n 0# f\n", " Stack trace found in dump file "},
      {"last line without feed", "2024-05-06 10:11:12: <error> cut", " cut"},
      {"UTF-8", logLine("error", "\xC3\xA9" "chec"), QString::fromUtf8(" \xC3\xA9" "chec")},
  };
  logtest::FreshLogsFolder logs;
  for (const Case& c : cases) {
    // The cases share one file name, so each write has to replace the content of the case before;
    // an error left over would be found first.
    const logfiles::ErrorScan scan = logfiles::scanForFirstError(logs.write("case.log", c.log));
    EXPECT_TRUE(scan.opened) << c.name;
    EXPECT_EQ(scan.summary, c.summary) << c.name;
  }
}

TEST(LogListingTest, NamesALogItCannotRead) {
  logtest::FreshLogsFolder logs;
  const QString missing = logs.path() + "/2024-05-06_08-00-00.log";
  // Nothing has been written at this path yet, so the scan reports that it could not open the
  // file.
  EXPECT_FALSE(logfiles::scanForFirstError(missing).opened);
  // The capture has to stand before errorsColumnText is called, as that call logs the warning
  // looked for below.
  kvr::log::CaptureSink capture;
  EXPECT_EQ(logfiles::errorsColumnText(missing), "Cannot open this log file." + missing);
  EXPECT_TRUE(capture.contains("Cannot open the log file: " + missing.toStdString()));
  // Once the same path can be read, its error takes the place of the message: the text depends on
  // the file at the time of the call.
  logs.write("2024-05-06_08-00-00.log", logLine("error", "readable now"));
  EXPECT_EQ(logfiles::errorsColumnText(missing), " readable now");
}

}  // namespace
