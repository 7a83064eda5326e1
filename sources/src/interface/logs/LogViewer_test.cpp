// The log viewer: which log it shows, how each line looks, and how it follows
// a log that grows between its passes.

#include "LogViewerDialog.h"
#include "LogsTestSupport.h"

#include "common/core/Log.h"
#include "interface/testing/EventWait.h"
#include "interface/testing/QtPrinters.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <optional>
#include <vector>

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

// The numbers of the shown lines ("%4d | ..."), in order.
std::vector<int> shownNumbers(LogViewerDialog& viewer) {
  std::vector<int> numbers;
  for (const QString& line : shownLines(viewer)) numbers.push_back(line.section('|', 0, 0).trimmed().toInt());
  return numbers;
}

// The shown lines are the log's lines [first, end), each numbered as in the log.
void expectWindow(LogViewerDialog& viewer, int first, int end) {
  EXPECT_EQ(viewer.firstShownLine(), first);
  EXPECT_EQ(viewer.endShownLine(), end);
  std::vector<int> expected(static_cast<size_t>(std::max(0, end - first)));
  std::iota(expected.begin(), expected.end(), first);
  EXPECT_EQ(shownNumbers(viewer), expected);
  const QStringList lines = shownLines(viewer);
  if (!lines.isEmpty()) {
    EXPECT_TRUE(lines.last().endsWith("<info> line " + QString::number(end - 1))) << lines.last().toStdString();
  }
}

class LogViewerTest : public ::testing::Test {
protected:
  // A viewer on screen, 600 x 300 pixels, replacing the one opened before.
  LogViewerDialog& openViewer(const LogViewLimits& limits) {
    shown.reset();
    shown.emplace(nullptr, limits);
    shown->resize(600, 300);
    shown->show();
    return *shown;
  }

  logtest::FreshLogsFolder logs;
  std::optional<LogViewerDialog> shown;
};

TEST_F(LogViewerTest, ShowsNumberedLinesLiterally) {
  logs.write("2024-05-06_10-11-12.log", "first\n<b>bold</b> & &amp;\n  indented  by two\n");
  LogViewerDialog viewer;
  EXPECT_EQ(shownLines(viewer), QStringList({"   0 | first", "   1 | <b>bold</b> & &amp;", "   2 |   indented  by two"}));
}

TEST_F(LogViewerTest, NumbersBeyondFourDigitsAreNotCut) {
  for (const auto& [number, prefix] : {std::pair{7, "   7 | "}, {123, " 123 | "}, {9999, "9999 | "}, {12345, "12345 | "}}) {
    const LogLineLook look = logLineLook(number, "x");
    EXPECT_EQ(look.prefix + look.text, QString(prefix) + "x") << number;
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

namespace {

// Small windows, so that the tests' logs are large to the viewer.
LogViewLimits smallWindow(qint64 indexInBackgroundFrom = 4 << 20) {
  LogViewLimits limits;
  limits.shownAtOpen = 50;
  limits.loadStep = 40;
  limits.maxShown = 120;
  limits.indexInBackgroundFrom = indexInBackgroundFrom;
  return limits;
}

QScrollBar& scrollBarOf(LogViewerDialog& viewer) { return *textArea(viewer).verticalScrollBar(); }

// With the view put at the bottom, five lines written to the log (numbered
// from `end`, its line count) appear below and the view stays at the bottom.
void expectToFollowFromTheBottom(LogViewerDialog& viewer, const QString& log, int end, int first) {
  QScrollBar& scrollBar = scrollBarOf(viewer);
  scrollBar.setValue(scrollBar.maximum());
  appendToFile(log, numberedLines(end, 5));
  viewer.loadLog();
  expectWindow(viewer, first, end + 5);
  EXPECT_EQ(scrollBar.value(), scrollBar.maximum());
}

// A large log opens on its newest lines at once, the text area holding only
// them; a log past the size limit is indexed on a thread meanwhile.
TEST_F(LogViewerTest, ALargeLogOpensOnItsNewestLines) {
  struct Case {
    const char* name;
    LogViewLimits limits;
    int lines;
    int shown;
  };
  const Case cases[] = {
      {"default window", LogViewLimits(), 30000, 2000},
      {"indexed on the GUI thread", smallWindow(), 1000, 50},
      {"indexed in the background", smallWindow(0), 1000, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logs.write("2024-05-06_10-11-12.log", numberedLines(0, c.lines));
    LogViewerDialog& viewer = openViewer(c.limits);
    const bool background = c.limits.indexInBackgroundFrom == 0;
    EXPECT_EQ(viewer.logIndexed(), !background);
    ASSERT_TRUE(kvr::test::waitFor([&] { return viewer.logIndexed(); }));
    expectWindow(viewer, c.lines - c.shown, c.lines);
    EXPECT_EQ(textArea(viewer).document()->blockCount(), c.shown);
    EXPECT_EQ(scrollBarOf(viewer).value(), scrollBarOf(viewer).maximum()) << "the view is on the newest line";
  }
}

TEST_F(LogViewerTest, AViewerClosedWhileItIndexesGoesAtOnce) {
  logs.write("2024-05-06_10-11-12.log", numberedLines(0, 200000));
  { LogViewerDialog viewer(nullptr, smallWindow(0)); }
  LogViewerDialog viewer(nullptr, smallWindow(0));
  ASSERT_TRUE(kvr::test::waitFor([&] { return viewer.logIndexed(); }));
  expectWindow(viewer, 199950, 200000);
}

// The start of a large log is one click (or Ctrl+Home) away, and so is its
// end again, where the view follows the log as at the opening.
TEST_F(LogViewerTest, TheFirstAndTheLastLinesAreOneStepAway) {
  const QString log = logs.write("2024-05-06_10-11-12.log", numberedLines(0, 1000));
  struct Step {
    const char* name;
    std::function<void(LogViewerDialog&)> toStart;
    std::function<void(LogViewerDialog&)> toEnd;
  };
  const auto button = [](const char* name) {
    return [name](LogViewerDialog& viewer) {
      auto* b = viewer.findChild<QPushButton*>(name);
      ASSERT_NE(b, nullptr) << name;
      b->click();
    };
  };
  const auto key = [](Qt::Key k) {
    return [k](LogViewerDialog& viewer) { QTest::keyClick(&textArea(viewer), k, Qt::ControlModifier); };
  };
  const Step steps[] = {{"buttons", button("firstLinesButton"), button("lastLinesButton")},
                        {"keys", key(Qt::Key_Home), key(Qt::Key_End)}};
  int end = 1000;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    LogViewerDialog& viewer = openViewer(smallWindow());
    expectWindow(viewer, end - 50, end);
    step.toStart(viewer);
    expectWindow(viewer, 0, 50);
    EXPECT_EQ(scrollBarOf(viewer).value(), scrollBarOf(viewer).minimum());
    EXPECT_TRUE(shownLines(viewer).first().startsWith("   0 | ")) << shownLines(viewer).first().toStdString();

    // Written while the user reads the start: the end shows them.
    appendToFile(log, numberedLines(end, 10));
    end += 10;
    step.toEnd(viewer);
    expectWindow(viewer, end - 50, end);
    EXPECT_EQ(scrollBarOf(viewer).value(), scrollBarOf(viewer).maximum());
    expectToFollowFromTheBottom(viewer, log, end, end - 50);
    end += 5;
  }
}

// Scrolling to the top of the window loads the lines before it, keeping the
// line in view and dropping the window's far end beyond its bound; scrolling
// back down loads the lines after it, those written meanwhile included.
TEST_F(LogViewerTest, ScrollingLoadsEarlierAndLaterLinesWithinTheBound) {
  const QString log = logs.write("2024-05-06_10-11-12.log", numberedLines(0, 1000));
  LogViewerDialog& viewer = openViewer(smallWindow());
  QScrollBar& scrollBar = scrollBarOf(viewer);
  QTextDocument& document = *textArea(viewer).document();
  const auto topLine = [&] {
    return document.findBlockByLineNumber(scrollBar.value()).text().section('|', 0, 0).trimmed().toInt();
  };

  scrollBar.setValue(0);
  expectWindow(viewer, 910, 1000);
  EXPECT_EQ(topLine(), 950) << "the line that was at the top stays there";
  for (int step = 0; step < 50 && viewer.firstShownLine() > 0; ++step) scrollBar.setValue(0);
  expectWindow(viewer, 0, 120);
  EXPECT_LE(document.blockCount(), 120);

  // Lines written while the user reads the start wait for the way back down.
  appendToFile(log, numberedLines(1000, 10));
  viewer.loadLog();
  EXPECT_EQ(viewer.endShownLine(), 120);
  for (int step = 0; step < 50 && viewer.endShownLine() < 1010; ++step) scrollBar.setValue(scrollBar.maximum());
  expectWindow(viewer, 890, 1010);

  // At the bottom again, the view follows the log.
  expectToFollowFromTheBottom(viewer, log, 1010, 895);
}

// Following the log drops the oldest shown lines beyond the bound; a burst of
// more than a step shows the newest lines, the rest left for scrolling up.
TEST_F(LogViewerTest, FollowingTheLogKeepsTheWindowBounded) {
  const QString log = logs.write("2024-05-06_10-11-12.log", numberedLines(0, 100));
  LogViewerDialog& viewer = openViewer(smallWindow());
  expectWindow(viewer, 50, 100);
  for (int pass = 0; pass < 3; ++pass) {
    appendToFile(log, numberedLines(100 + 30 * pass, 30));
    viewer.loadLog();
  }
  expectWindow(viewer, 70, 190);
  EXPECT_EQ(scrollBarOf(viewer).value(), scrollBarOf(viewer).maximum());

  appendToFile(log, numberedLines(190, 500));
  viewer.loadLog();
  expectWindow(viewer, 640, 690);
  EXPECT_EQ(scrollBarOf(viewer).value(), scrollBarOf(viewer).maximum());
  scrollBarOf(viewer).setValue(0);
  expectWindow(viewer, 600, 690);

  // Scrolled up with a full window, new lines wait; scrolling back down moves
  // the window on to them, and at the bottom the view follows again.
  appendToFile(log, numberedLines(690, 100));
  viewer.loadLog();
  expectWindow(viewer, 600, 720);
  QScrollBar& scrollBar = scrollBarOf(viewer);
  scrollBar.setValue(scrollBar.maximum());
  expectWindow(viewer, 640, 760);
  scrollBar.setValue(scrollBar.maximum());
  expectWindow(viewer, 670, 790);
  expectToFollowFromTheBottom(viewer, log, 790, 675);
}

}  // namespace
