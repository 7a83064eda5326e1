// The log viewer and the log sending dialog as the user sees them, drawn on
// the X server in the program's style sheet.

#include "LogSendingDialog.h"
#include "LogViewerDialog.h"
#include "LogsTestSupport.h"

#include "interface/testing/DisplayTest.h"
#include "interface/testing/EventWait.h"
#include "interface/testing/Screenshot.h"

#include <QImage>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using logtest::logLine;

// Gives each test an emptied logs folder and the program's style sheet before its body runs. The
// tests write their logs first and then build the dialog as a local variable, so the dialog is
// gone before the fixture removes the folder.
class LogsScreenshot : public kvr::test::DisplayTest {
protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // A fatal failure here keeps the test body from running, so no picture is taken without the
    // style sheet.
    ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  }

  logtest::FreshLogsFolder logs;
};

TEST_F(LogsScreenshot, ViewerShowsErrorsInRedAndWarningsInOrange) {
  // The <1> and the & in the paths are characters that HTML treats as markup, so the picture shows
  // whether the viewer displays them literally.
  logs.write("2024-05-06_10-11-12.log",
             logLine("info", "Starting Pelorix application") + logLine("info", "------------------------------") +
                 logLine("info", "Application version : 1.4.12") + logLine("info", "Load periodic table") +
                 logLine("warning", "GPU 1 is not available, the CPU will be used") +
                 logLine("info", "Opening project /data/scans/sample<1>.vexa") +
                 logLine("error", "Cannot read the mesh file /data/meshes/part & holder.stl") +
                 logLine("info", "Opening log viewer dialog"));
  LogViewerDialog viewer;
  // The warning is the fifth line written and is expected under number 4: the viewer counts lines
  // from 0.
  EXPECT_TRUE(kvr::test::takeScreenshot(viewer, "log_viewer", {"   4 | 2024-05-06 10:11:12: <warning> GPU 1"}));
}

TEST_F(LogsScreenshot, SendingDialogListsLogsWithTheirErrors) {
  logs.write("2024-05-01_08-12-40.log", logLine("info", "fine"));
  logs.write("2024-05-02_14-03-11.log", logLine("error", "Cannot read the mesh file /data/meshes/holder.stl"));
  logs.write("2024-05-03_09-45-27.log", logLine("info", "Associated stack :"));
  logs.write("2024-05-04_17-30-02.log", logLine("info", "fine too"));
  LogSendingDialog dialog;
  // Waiting this way keeps the event loop running while the logs are scanned; a picture taken
  // earlier could miss the marks of the logs with errors.
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.errorsScanned(); }, kvr::test::kPatientMs));
  dialog.findChild<QTableWidget*>("logsTable")->item(1, 0)->setCheckState(Qt::Checked);
  EXPECT_TRUE(kvr::test::takeScreenshot(dialog, "log_sending_dialog",
                                        {"Select all logs with error", "Send selected logs", "Save selected logs",
                                         "Quit"}));
}

// The rows' check boxes stand out of the dark table: the checked one filled
// with the accent, the unchecked one framed in light grey.
TEST_F(LogsScreenshot, TheRowsCheckBoxesShowOnTheDarkTable) {
  logs.write("2024-05-01_08-12-40.log", logLine("info", "fine"));
  logs.write("2024-05-02_14-03-11.log", logLine("info", "fine too"));
  LogSendingDialog dialog;
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.errorsScanned(); }, kvr::test::kPatientMs));
  auto* table = dialog.findChild<QTableWidget*>("logsTable");
  table->item(0, 0)->setCheckState(Qt::Checked);
  // A selected row may be painted in other colours, and the boxes are looked up below by exact
  // colour.
  table->clearSelection();
  EXPECT_TRUE(kvr::test::takeScreenshot(dialog, "log_sending_checks", {}));
  // The viewport is grabbed rather than the whole table because visualItemRect gives viewport
  // coordinates, which then serve directly as pixel positions.
  const QImage shown = table->viewport()->grab().toImage();
  // Whether the row's first cell, where its box is, holds that colour.
  const auto boxIn = [&](int row, QColor colour) {
    const QRect cell = table->visualItemRect(table->item(row, 0));
    // Searches a square at the cell's left edge, as wide as the cell is high: a cell 30 pixels
    // high is searched over its first 30 columns. One matching pixel is enough.
    for (int y = cell.top(); y <= cell.bottom(); ++y)
      for (int x = cell.left(); x < cell.left() + cell.height(); ++x)
        if (shown.pixelColor(x, y) == colour) return true;
    return false;
  };
  EXPECT_TRUE(boxIn(0, QColor(0xE2, 0x73, 0x3C)));
  EXPECT_TRUE(boxIn(1, QColor(0x6A, 0x6E, 0x76)));
}

}  // namespace
