// The projection status bar: position in the unit that fits, value texts with
// the image's unit, the set-up's count, noise and energy figures.

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "common/core/NumericUtils.h"
#include "interface/resources/ColourContrast.h"
#include "interface/tabs/projection/ProjectionStatusBarWidget.h"
#include "interface/tabs/projection/ProjectionWidget.h"
#include "interface/testing/QtPrinters.h"
#include "interface/testing/Screenshot.h"

namespace {

class ProjectionStatusBarTest : public ::testing::Test {
protected:
  QTableWidget* table() { return bar.findChild<QTableWidget*>("coordinatesTable"); }
  QString cell(int row, int column) {
    QTableWidgetItem* item = table()->item(row, column);
    return item ? item->text() : QString();
  }
  QString rowHeader() { return table()->verticalHeaderItem(1)->text(); }
  QLineEdit* field(const char* name) { return bar.findChild<QLineEdit*>(name); }

  ProjectionStatusBarWidget bar;
};

TEST_F(ProjectionStatusBarTest, PositionInTheUnitOfTheLargerCoordinate) {
  struct Case {
    float x, y;
    QString header, cellX, cellY;
  };
  const Case cases[] = {
      {0.25f, -0.4f, "Centimeters", "25.00", "-40.00"},
      {1.5f, 0.2f, "Meters", "1.50", "0.20"},
      {3e-7f, 2e-7f, "Nanometers", "300.00", "200.00"},
      {0.0005f, 0.002f, "Millimeters", "0.50", "2.00"},
      {-4e-4f, 1e-5f, "Micrometers", "-400.00", "10.00"},
  };
  for (const Case& c : cases) {
    bar.setPixelPosition(12, 34, c.x, c.y, 1.0f);
    EXPECT_EQ(rowHeader(), c.header) << c.x;
    EXPECT_EQ(cell(0, 0), "12");
    EXPECT_EQ(cell(0, 1), "34");
    EXPECT_EQ(cell(1, 0), c.cellX) << c.x;
    EXPECT_EQ(cell(1, 1), c.cellY) << c.y;
  }
}

TEST_F(ProjectionStatusBarTest, ReadOutWithoutPositionKeepsTheHeader) {
  bar.setPixelPosition(1, 2, 0.25f, 0.1f, 3.0f);
  bar.setPixelValue(5, 6, 7.0f);
  EXPECT_EQ(cell(0, 0), "5");
  EXPECT_EQ(cell(0, 1), "6");
  EXPECT_EQ(cell(1, 0), "");
  EXPECT_EQ(cell(1, 1), "");
  EXPECT_EQ(rowHeader(), "Centimeters");

  bar.clearPixelData();
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) EXPECT_EQ(cell(r, c), "");
  EXPECT_EQ(field("valueLineEdit")->text(), "");
}

TEST_F(ProjectionStatusBarTest, ValueWithTheUnitOfTheImage) {
  EXPECT_EQ(bar.unit, "counts");
  bar.setPixelValue(0, 0, 1234.5678f);
  EXPECT_EQ(field("valueLineEdit")->text(), "1234.6 counts");
  EXPECT_EQ(field("valueLineEdit")->cursorPosition(), 0);

  bar.unit = "m";
  bar.setPixelValue(0, 0, 0.0015f);
  EXPECT_EQ(field("valueLineEdit")->text(), toStringWithSIPrefix(0.0015f, 3, false) + "m");
  EXPECT_TRUE(field("valueLineEdit")->text().startsWith("1.5")) << field("valueLineEdit")->text().toStdString();
  EXPECT_TRUE(field("valueLineEdit")->text().endsWith(" mm")) << field("valueLineEdit")->text().toStdString();

  bar.unit = "%";
  bar.setPixelValue(0, 0, 12.5f);
  EXPECT_EQ(field("valueLineEdit")->text(), "12.5 %");
}

TEST_F(ProjectionStatusBarTest, MeanCountsNoiseAndEnergyOfTheSetUp) {
  bar.setMeanADU(1234.56, QColor(10, 200, 30), 3.14159, QColor(250, 128, 0), 45678);
  EXPECT_EQ(field("radioMeanLineEdit")->text(), "1234.6 counts");
  EXPECT_EQ(field("radioNoiseLineEdit")->text(), "3.14 %");
  EXPECT_EQ(field("meanEnergyLineEdit")->text(), "45.68 keV");
  EXPECT_EQ(field("radioMeanLineEdit")->styleSheet(), "QLineEdit:read-only {background: rgb(10, 200, 30);}");
  EXPECT_EQ(field("radioNoiseLineEdit")->styleSheet(), "QLineEdit:read-only {background: rgb(250, 128, 0);}");
  for (const char* name : {"radioMeanLineEdit", "radioNoiseLineEdit", "meanEnergyLineEdit"}) {
    EXPECT_TRUE(field(name)->isReadOnly()) << name;
    EXPECT_FALSE(field(name)->isEnabled()) << name;
    EXPECT_EQ(field(name)->cursorPosition(), 0) << name;
  }
}

// The figures are drawn as the program shows them (its style sheet greys the
// text of disabled fields): the text must stand out from each background the
// tab gives, and from any other colour a caller may give, by the 4.5 : 1 of
// readable text. Measured on the drawn pixels: the most contrasting pixel of
// each field's inside against its background.
TEST_F(ProjectionStatusBarTest, FiguresReadOnTheirColouredBackgrounds) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  using projection::figureColour;
  const QColor backgrounds[] = {figureColour(0.0),  figureColour(0.1),     figureColour(0.35),
                                QColor(10, 200, 30), QColor(250, 20, 40), QColor(20, 20, 120)};
  for (const QColor& background : backgrounds) {
    SCOPED_TRACE(background.name().toStdString());
    // A new bar each time, given its first figures before it is shown, as
    // the tab gives them while the user looks at another tab.
    ProjectionStatusBarWidget shown;
    shown.setMeanADU(12345.6, background, 2.5, background, 45678);
    shown.resize(900, 40);
    shown.show();
    for (const char* name : {"radioMeanLineEdit", "radioNoiseLineEdit"}) {
      QLineEdit& f = *shown.findChild<QLineEdit*>(name);
      // Inside the frame, whose dark border would stand out by itself.
      const QImage drawn = f.grab(f.rect().adjusted(3, 3, -3, -3)).toImage();
      EXPECT_GE(kvr::test::strongestContrast(drawn, background), 4.5) << name;
    }
  }
  qApp->setStyleSheet(QString());
}

// At the first paint the table takes the size that shows its widest texts,
// and keeps it whatever it shows later.
TEST_F(ProjectionStatusBarTest, TableFittedAtTheFirstPaint) {
  bar.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return table()->minimumSize() == table()->maximumSize(); }));
  const QSize fitted = table()->minimumSize();
  EXPECT_GT(fitted.width(), 2 * 45);
  EXPECT_EQ(rowHeader(), "Micrometers");
  EXPECT_EQ(cell(0, 0), "");
  EXPECT_FALSE(table()->horizontalHeader()->sectionsClickable());
  EXPECT_FALSE(table()->verticalHeader()->sectionsClickable());
  EXPECT_GE(table()->verticalHeader()->width(),
            table()->verticalHeader()->fontMetrics().horizontalAdvance("Micrometers"));

  bar.setPixelPosition(1000, 2000, -0.0123f, 0.05f, 1.0f);
  EXPECT_EQ(table()->minimumSize(), fitted);
  EXPECT_EQ(table()->maximumSize(), fitted);
}

}  // namespace
