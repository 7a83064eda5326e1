// Full table sizes and icons that look the same in every mode.

#include "interface/widgets/WidgetHelpers.h"

#include <QHeaderView>
#include <QImage>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct TableCase {
  int rows;
  int columns;
};

TEST(WidgetHelpers, TableFullSizeAddsTwoPixelsToTheHeightOnly) {
  // The cases cross rows and no rows with columns and no columns; for 0 and 0 just the headers and
  // the 2 pixels remain.
  for (const TableCase c : {TableCase{3, 2}, TableCase{0, 2}, TableCase{3, 0}, TableCase{0, 0}}) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows, " + std::to_string(c.columns) + " columns");
    QTableWidget table(c.rows, c.columns);
    table.setHorizontalHeaderLabels({"Mesh", "Triangles"});
    // The sizes all differ (50 and 67 wide; 40, 43 and 46 high), so a section left out or counted
    // twice changes the sum.
    for (int col = 0; col < c.columns; ++col) table.setColumnWidth(col, 50 + 17 * col);
    for (int row = 0; row < c.rows; ++row) table.setRowHeight(row, 40 + 3 * row);
    table.show();
    // Header sizes settle when the table is laid out for showing, so they are read after this
    // wait.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));

    const int headerWidth = table.verticalHeader()->width();
    const int headerHeight = table.horizontalHeader()->height();
    const int columns = c.columns == 2 ? 50 + 67 : 0;
    const int rows = c.rows == 3 ? 40 + 43 + 46 : 0;
    if (c.rows == 3) {
      ASSERT_EQ(table.rowHeight(2), 46) << "above the header's minimum section size";
    }
    // For 3 rows and 2 columns this expects the header width + 117 by the header height + 2 + 129.
    EXPECT_EQ(getTableWidgetFullSize(&table), QSize(headerWidth + columns, headerHeight + 2 + rows));
  }
}

TEST(WidgetHelpers, IconFromPixmapIsTheSameInEveryModeAndState) {
  QTemporaryDir dir;
  QImage picture(16, 16, QImage::Format_ARGB32);
  // Red rises from 0 to 240 across and green falls from 255 to 15 downwards, so each pixel has its
  // own colour and greying would show.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) picture.setPixel(x, y, qRgba(16 * x, 255 - 16 * y, 90, 255));
  const QString path = dir.filePath("item.png");
  ASSERT_TRUE(picture.save(path));

  const QIcon icon = createIconFromPixmap(path);
  for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
    for (QIcon::State state : {QIcon::Off, QIcon::On})
      EXPECT_EQ(icon.pixmap(16, mode, state).toImage().convertToFormat(QImage::Format_ARGB32), picture)
          << "mode " << mode << " state " << state;
  // A plain icon of the same file is greyed by the style when disabled.
  EXPECT_NE(QIcon(path).pixmap(16, QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32), picture);
}

}  // namespace
