// The log viewer: which log it shows, how each line looks, and how it follows
// a log that grows between its passes.

#include "LogViewerDialog.h"
#include "LogsTestSupport.h"

#include "common/core/Log.h"
#include "interface/testing/QtPrinters.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

using logtest::appendToFile;
using logtest::logLine;

QPlainTextEdit& textArea(LogViewerDialog& viewer) {
  auto* edit = viewer.findChild<QPlainTextEdit*>("plainTextEdit");
  EXPECT_NE(edit, nullptr);
  return *edit;
}

QStringList shownLines(LogViewerDialog& viewer) {
  return textArea(viewer).toPlainText().split('\n', Qt::SkipEmptyParts);
}

// The colour of the text at a column of a shown line; black-on-nothing gives an invalid colour.
QColor colourAt(LogViewerDialog& viewer, int line, int column) {
  const QTextBlock block = textArea(viewer).document()->findBlockByNumber(line);
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    if (column >= fragment.position() - block.position() &&
        column < fragment.position() - block.position() + fragment.length()) {
      const QTextCharFormat format = fragment.charFormat();
      return format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color() : QColor();
    }
  }
  return QColor();
}

QByteArray numberedLines(int first, int count) {
  QByteArray lines;
  for (int i = first; i < first + count; ++i) lines += logLine("info", "line " + QByteArray::number(i));
  return lines;
}

class LogViewerTest : public ::testing::Test {
protected:
  logtest::FreshLogsFolder logs;
};

TEST_F(LogViewerTest, ShowsNumberedLinesLiterally) {
  logs.write("2024-05-06_10-11-12.log", "first\n<b>bold</b> & &amp;\n  indented  by two\n");
  LogViewerDialog viewer;
  EXPECT_EQ(shownLines(viewer), QStringList({"   0 | first", "   1 | <b>bold</b> & &amp;", "   2 |   indented  by two"}));
}

TEST_F(LogViewerTest, NumbersBeyondFourDigitsAreNotCut) {
  for (const auto& [number, prefix] : {std::pair{7, "   7 | "}, {123, " 123 | "}, {9999, "9999 | "}, {12345, "12345 | "}}) {
    QTextDocument document;
    document.setHtml(logLineHtml(number, "x"));
    EXPECT_EQ(document.toPlainText(), QString(prefix) + "x") << number;
  }
}

TEST_F(LogViewerTest, ColoursErrorsRedAndWarningsOrange) {
  struct Case {
    QByteArray line;
    QColor colour;  // invalid: not coloured
  };
  const Case cases[] = {
      {logLine("error", "it failed"), QColor("red")},
      {logLine("warning", "take care"), QColor("orange")},
      {logLine("warning", "about <error> tags"), QColor("red")},
      {logLine("info", "all fine"), QColor()},
      {logLine("fatal", "the end"), QColor()},
      {logLine("Error", "not the tag"), QColor()},
  };
  QByteArray log;
  for (const Case& c : cases) log += c.line;
  logs.write("2024-05-06_10-11-12.log", log);
  LogViewerDialog viewer;
  for (int line = 0; line < static_cast<int>(std::size(cases)); ++line) {
    EXPECT_EQ(colourAt(viewer, line, 10), cases[line].colour) << cases[line].line.toStdString();
    EXPECT_FALSE(colourAt(viewer, line, 0).isValid()) << "the number is never coloured";
  }
}

TEST_F(LogViewerTest, ShowsTheNewestLogAndSaysSo) {
  const QDateTime now = QDateTime::currentDateTime();
  const QString older = logs.write("2024-05-06_10-11-12.log", "older\n");
  const QString newer = logs.write("2024-05-06_10-11-13.log", "newer\n");
  const QString dump = logs.write("2024-05-06_10-11-14.dump", "");
  const QString maps = logs.write("2024-05-06_10-11-14.maps", "00400000-00401000 r-xp\n");
  logtest::setModificationTime(older, now.addSecs(-20));
  logtest::setModificationTime(newer, now.addSecs(-10));
  kvr::log::CaptureSink capture;
  LogViewerDialog viewer;
  EXPECT_EQ(viewer.viewedLogPath(), newer);
  EXPECT_EQ(shownLines(viewer), QStringList({"   0 | newer"}));
  EXPECT_TRUE(capture.contains("Opening log viewer dialog"));
  EXPECT_TRUE(capture.contains("Log file viewed is: " + newer.toStdString()));
}

TEST_F(LogViewerTest, SaysWhenThereIsNoLog) {
  logs.write("2024-05-06_10-11-12.dump", "");
  LogViewerDialog viewer;
  EXPECT_TRUE(viewer.viewedLogPath().isEmpty());
  const QString shown = textArea(viewer).toPlainText();
  EXPECT_TRUE(shown.startsWith("No log file was found in the folder")) << shown.toStdString();
  viewer.loadLog();
  EXPECT_EQ(textArea(viewer).toPlainText(), shown);
}

TEST_F(LogViewerTest, APassWithoutNewLinesChangesNothing) {
  const QString log = logs.write("2024-05-06_10-11-12.log", numberedLines(0, 3));
  LogViewerDialog viewer;
  QPlainTextEdit& text = textArea(viewer);
  const int revision = text.document()->revision();
  viewer.loadLog();
  EXPECT_EQ(text.document()->revision(), revision);
  // A line still being written is not a new line yet.
  appendToFile(log, "2024-05-06 10:11:12: <info> half");
  viewer.loadLog();
  EXPECT_EQ(text.document()->revision(), revision);
}

TEST_F(LogViewerTest, ALastLineReadBeforeItsEndIsShownWholeNextPass) {
  const QString log = logs.write("2024-05-06_10-11-12.log", "complete\npart");
  LogViewerDialog viewer;
  EXPECT_EQ(shownLines(viewer), QStringList({"   0 | complete"}));
  appendToFile(log, "ial <warning>\nnext\n");
  viewer.loadLog();
  EXPECT_EQ(shownLines(viewer), QStringList({"   0 | complete", "   1 | partial <warning>", "   2 | next"}));
  EXPECT_EQ(colourAt(viewer, 1, 8), QColor("orange"));
}

TEST_F(LogViewerTest, AnUnreadableLogChangesNothingAndIsTriedAgain) {
  const QString log = logs.write("2024-05-06_10-11-12.log", numberedLines(0, 2));
  LogViewerDialog viewer;
  const QByteArray content = logtest::readFile(log);
  ASSERT_TRUE(QFile::remove(log));
  viewer.loadLog();
  EXPECT_EQ(shownLines(viewer).size(), 2);
  logtest::writeFile(log, content + numberedLines(2, 1));
  viewer.loadLog();
  EXPECT_EQ(shownLines(viewer).last(), "   2 | 2024-05-06 10:11:12: <info> line 2");
}

class LogViewerScrollTest : public LogViewerTest {
protected:
  void SetUp() override {
    log = logs.write("2024-05-06_10-11-12.log", numberedLines(0, 200));
    viewer.emplace();
    viewer->resize(600, 300);
    viewer->show();
    scrollBar = textArea(*viewer).verticalScrollBar();
    ASSERT_GT(scrollBar->maximum(), 20);
  }

  QString log;
  std::optional<LogViewerDialog> viewer;
  QScrollBar* scrollBar = nullptr;
};

TEST_F(LogViewerScrollTest, FollowsTheEndWhileAtTheBottom) {
  scrollBar->setValue(scrollBar->maximum());
  const int oldMaximum = scrollBar->maximum();
  appendToFile(log, numberedLines(200, 50));
  viewer->loadLog();
  EXPECT_GT(scrollBar->maximum(), oldMaximum);
  EXPECT_EQ(scrollBar->value(), scrollBar->maximum());
}

TEST_F(LogViewerScrollTest, KeepsAScrolledUpView) {
  scrollBar->setValue(10);
  appendToFile(log, numberedLines(200, 50));
  viewer->loadLog();
  EXPECT_EQ(scrollBar->value(), 10);
  EXPECT_EQ(shownLines(*viewer).size(), 250);
}

}  // namespace
