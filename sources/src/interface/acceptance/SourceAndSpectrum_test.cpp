// The source, its filters and the scintillator edited on their pages, and the
// spectrum tab following them: curves, figures, a hidden curve that stays
// hidden, and the spectra saved to files.

#include "interface/acceptance/AcceptanceSupport_test.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class SourceAndSpectrum : public kvr::test::AcceptanceTest {
protected:
  QJsonObject stored() {
    QJsonObject object;
    world().write(object);
    return object;
  }
  QCheckBox* curveBox(const QString& text) {
    for (QCheckBox* box : ui().spectrumTab->findChildren<QCheckBox*>())
      if (box->text() == text) return box;
    return nullptr;
  }
  QComboBox* filterMaterial(int row) {
    auto* table = named<QTableWidget>("filtersTableWidget");
    return table ? qobject_cast<QComboBox*>(table->cellWidget(row, 1)) : nullptr;
  }
};

TEST_F(SourceAndSpectrum, TheSourceChainAndTheSpectrumFollowTheUsersEdits) {
  newProject("spectrum");

  // Showing the page changes nothing.
  const QJsonObject before = stored();
  selectTreeItem("Source");
  EXPECT_EQ(stored(), before) << "showing the source page changed the set-up";
  EXPECT_TRUE(shot("B01_source_page", {"X-ray tube - reflexion", "10 µA"}));

  // Power held at 10 W while the voltage changes: back in current mode, 10 W / 50 kV.
  choose("sourcePowerModeComboBox", "Power");
  typeInto("tubePowerCurrentSpinBox", "10 W");
  typeInto("voltageSpinBox", "50 kV");
  choose("sourcePowerModeComboBox", "Current");
  EXPECT_NEAR(world().source.multiplier, 200.0, 1e-6);  // µA
  EXPECT_DOUBLE_EQ(world().source.voltage, 50000.0);  // V
  EXPECT_TRUE(shot("B02_tube_current", {"200 µA", "50 kV"}));

  // A filter: copper of 1 mm first, then aluminium typed, its density imported.
  clickButton("addFilterButton");
  ASSERT_EQ(world().filters.size(), 1u);
  EXPECT_EQ(world().filters[0].name, "Cu");
  EXPECT_DOUBLE_EQ(world().filters[0].density, 8940.0);
  EXPECT_DOUBLE_EQ(world().filters[0].length, 0.001);
  QComboBox* material = filterMaterial(0);
  ASSERT_NE(material, nullptr);
  ASSERT_NE(material->lineEdit(), nullptr);
  material->lineEdit()->selectAll();
  QTest::keyClicks(material->lineEdit(), "Al");
  QTest::keyClick(material->lineEdit(), Qt::Key_Return);
  kvr::test::deliverPostedEvents();
  ASSERT_EQ(world().filters.size(), 1u);
  EXPECT_EQ(world().filters[0].name, "Al");
  EXPECT_NEAR(world().filters[0].density, 2700.0, 1.0);
  EXPECT_DOUBLE_EQ(world().filters[0].length, 0.001);
  EXPECT_TRUE(shot("B03_aluminium_filter", {"Al", "2.7 g/cm³"}));

  // A gain of its own makes the scintillator a custom entry of the catalogue's.
  selectTreeItem("Scintillator");
  auto* type = named<QComboBox>("typeComboBox");
  ASSERT_NE(type, nullptr);
  const QString catalogueName = type->currentText();
  ASSERT_FALSE(catalogueName.isEmpty());
  typeInto("gainSpinBox", QString::number(world().detector.scintillator.gain * 2.0));
  EXPECT_EQ(type->currentText(), catalogueName + "*");
  EXPECT_EQ(QString::fromStdString(world().detector.scintillator.name), catalogueName + "*");
  EXPECT_TRUE(shot("B04_custom_scintillator", {catalogueName + "*"}));

  // The spectrum tab: five curves, each with its box, and the figures under the plot.
  showTab(ui().spectrumTab);
  const QStringList curves{"Sampled spectrum", "Filter transmission", "Scintillator efficiency", "Source spectrum",
                           "Detected spectrum"};
  for (const QString& curve : curves) {
    QCheckBox* box = curveBox(curve);
    ASSERT_NE(box, nullptr) << curve.toStdString();
    EXPECT_TRUE(box->isChecked()) << curve.toStdString();
  }
  // The figures of a flat-field radiograph, coloured by how they fare, once
  // the document's worker has made them for the set-up as it is.
  ASSERT_TRUE(kvr::test::waitFor([&] { return MainWindowProbe::document(window()).figures() != nullptr; }))
      << "the figures of the set-up were never published";
  kvr::test::deliverPostedEvents();
  for (const char* name : {"radioMeanLineEdit", "radioNoiseLineEdit"}) {
    auto* field = ui().spectrumTab->findChild<QLineEdit*>(name);
    ASSERT_NE(field, nullptr) << name;
    EXPECT_FALSE(field->text().isEmpty()) << name;
    EXPECT_TRUE(field->styleSheet().contains("background")) << name << ": " << field->styleSheet().toStdString();
  }
  auto* plot = ui().spectrumTab->findChild<QWidget*>("plotWidget");
  EXPECT_TRUE(shot("B05_spectrum", curves, {plot}));
  const QImage allCurves = lastShotArea(plot);

  // A curve the user hid stays hidden when the next edit recomputes the spectrum.
  curveBox("Filter transmission")->click();
  kvr::test::deliverPostedEvents();
  EXPECT_TRUE(shot("B06_filter_curve_hidden", {"Filter transmission"}, {plot}));
  EXPECT_NE(lastShotArea(plot), allCurves) << "unticking the curve left the plot as it was";
  showTab(ui().viewer3dTab);
  selectTreeItem("Source");
  typeInto("voltageSpinBox", "60 kV");
  EXPECT_DOUBLE_EQ(world().source.voltage, 60000.0);
  showTab(ui().spectrumTab);
  EXPECT_FALSE(curveBox("Filter transmission")->isChecked());
  EXPECT_TRUE(curveBox("Source spectrum")->isChecked());
  EXPECT_TRUE(shot("B07_after_next_edit", {"Filter transmission"}, {plot}));

  // "Save spectrums" writes the two files under the chosen prefix.
  const QString out = workFolder() + "/out";
  ASSERT_TRUE(QDir().mkpath(out));
  answers.answerSaveFile(out + "/spec", "Save prefix");
  chooseFromContextMenu(plot, "Save spectrums", QPoint(plot->width() / 2, plot->height() / 2));
  EXPECT_EQ(QDir(out).entryList(QDir::Files), (QStringList{"spec_fullSpectrums.dat", "spec_spectrumComponents.dat"}));
  for (const QString& file : QDir(out).entryList(QDir::Files)) EXPECT_GT(QFileInfo(out + "/" + file).size(), 0) << file.toStdString();
}

}  // namespace
