// No figure of a status bar reads "inf" or "nan": each setter of the three
// bars (spectrum, projection, reconstruction), fed zero, infinities and NaN
// where a figure can come to be one (the noise of a pixel of no counts, the
// mean energy of nothing detected, a pixel of an image holding NaN), shows a
// number or a dash, and the finite figures beside it as before.

#include <QLineEdit>
#include <QRegularExpression>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "interface/tabs/projection/ProjectionStatusBarWidget.h"
#include "interface/tabs/reconstruction/ReconstructionStatusBarWidget.h"
#include "interface/tabs/spectrum/SpectrumStatusBarWidget.h"
#include "interface/testing/QtPrinters.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const QString kDash = QString(QChar(0x2013));

// Every text the bar shows in its fields and its read-out table.
QStringList figures(const QWidget& bar) {
  QStringList texts;
  for (const QLineEdit* field : bar.findChildren<QLineEdit*>()) texts << field->text();
  for (const QTableWidget* table : bar.findChildren<QTableWidget*>())
    for (int r = 0; r < table->rowCount(); ++r)
      for (int c = 0; c < table->columnCount(); ++c)
        if (const QTableWidgetItem* item = table->item(r, c)) texts << item->text();
  return texts;
}

const QRegularExpression kNotANumber("inf|nan", QRegularExpression::CaseInsensitiveOption);

struct Bars {
  SpectrumStatusBarWidget spectrum;
  ProjectionStatusBarWidget projection;
  ReconstructionStatusBarWidget reconstruction;
};

struct FigureRow {
  const char* name;
  // Shows the value through one setter of one bar; the text that shows it.
  std::function<QString(Bars& bars, double value)> show;
};

QString fieldOf(const QWidget& bar, const char* name) { return bar.findChild<QLineEdit*>(name)->text(); }

const FigureRow kRows[] = {
    {"spectrum noise",
     [](Bars& b, double v) {
       b.spectrum.setMeanADU(0.0, Qt::red, v, Qt::red);
       return fieldOf(b.spectrum, "radioNoiseLineEdit");
     }},
    {"spectrum mean",
     [](Bars& b, double v) {
       b.spectrum.setMeanADU(v, Qt::red, 1.0, Qt::red);
       return fieldOf(b.spectrum, "radioMeanLineEdit");
     }},
    {"spectrum energy",
     [](Bars& b, double v) {
       b.spectrum.setMeanEnergy(v);
       return fieldOf(b.spectrum, "meanEnergyLineEdit");
     }},
    {"spectrum flux",
     [](Bars& b, double v) {
       b.spectrum.setFlux(v);
       return fieldOf(b.spectrum, "fluxLineEdit");
     }},
    {"spectrum filtered flux",
     [](Bars& b, double v) {
       b.spectrum.setFilteredFlux(v);
       return fieldOf(b.spectrum, "filteredFluxLineEdit");
     }},
    {"projection noise",
     [](Bars& b, double v) {
       b.projection.setMeanADU(0.0, Qt::red, v, Qt::red, 30000.0);
       return fieldOf(b.projection, "radioNoiseLineEdit");
     }},
    {"projection energy",
     [](Bars& b, double v) {
       b.projection.setMeanADU(0.0, Qt::red, 1.0, Qt::red, v);
       return fieldOf(b.projection, "meanEnergyLineEdit");
     }},
    {"projection pixel in counts",
     [](Bars& b, double v) {
       b.projection.unit = "counts";
       b.projection.setPixelValue(1, 2, float(v));
       return fieldOf(b.projection, "valueLineEdit");
     }},
    {"projection pixel in metres",
     [](Bars& b, double v) {
       b.projection.unit = "m";
       b.projection.setPixelValue(1, 2, float(v));
       return fieldOf(b.projection, "valueLineEdit");
     }},
    {"projection position",
     [](Bars& b, double v) {
       b.projection.setPixelPosition(1, 2, float(v), 0.001f, 5.0f);
       return b.projection.findChild<QTableWidget*>("coordinatesTable")->item(1, 0)->text();
     }},
    {"reconstruction pixel",
     [](Bars& b, double v) {
       b.reconstruction.setPixelValue(1, 2, float(v));
       return fieldOf(b.reconstruction, "valueLineEdit");
     }},
};

class StatusBarFigure : public ::testing::TestWithParam<FigureRow> {};

TEST_P(StatusBarFigure, ReadsANumberOrADashNeverInfOrNaN) {
  Bars bars;
  for (const double value : {0.0, kInf, -kInf, kNaN}) {
    SCOPED_TRACE(value);
    const QString shown = GetParam().show(bars, value);
    EXPECT_FALSE(kNotANumber.match(shown).hasMatch()) << shown.toStdString();
    if (!std::isfinite(value)) EXPECT_EQ(shown, kDash);
    EXPECT_FALSE(shown.isEmpty());
  }
  for (const QWidget* bar : {static_cast<QWidget*>(&bars.spectrum), static_cast<QWidget*>(&bars.projection),
                             static_cast<QWidget*>(&bars.reconstruction)})
    for (const QString& text : figures(*bar)) EXPECT_FALSE(kNotANumber.match(text).hasMatch()) << text.toStdString();
  // A finite figure still reads as a number.
  EXPECT_TRUE(GetParam().show(bars, 0.25).contains(QRegularExpression("\\d")));
}

INSTANTIATE_TEST_SUITE_P(Setters, StatusBarFigure, ::testing::ValuesIn(kRows), [](const auto& info) {
  std::string name = info.param.name;
  for (char& c : name)
    if (c == ' ') c = '_';
  return name;
});

}  // namespace
