// A small form of spin boxes in their display modes, as an editor page holds
// them, drawn on the X server and kept as a screenshot.

#include <QFormLayout>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include "interface/testing/DisplayTest.h"
#include "interface/testing/Screenshot.h"
#include "interface/widgets/SpinBox.h"

namespace {

using SpinBoxScreenshot = kvr::test::DisplayTest;

SpinBox* addField(QFormLayout& form, const QString& label, int mode, const QString& unit, double value) {
  auto* box = new SpinBox(nullptr, 0);
  box->setDisplayMode(mode);
  box->setUnit(unit);
  box->setValue(value, false);
  form.addRow(label, box);
  return box;
}

TEST_F(SpinBoxScreenshot, FormOfFieldsInSeveralModes) {
  QWidget page;
  page.setWindowTitle("Spin boxes");
  auto* form = new QFormLayout(&page);
  addField(*form, "Source-object distance", 3, "m", 0.0254);
  addField(*form, "Pixel size", 4, "m", 1.5e-5);
  addField(*form, "Voltage", 4, "V", 60000);
  addField(*form, "Density", 0, "g/cm" + QString(QChar(0x00B3)), 2.6989);
  addField(*form, "Exposure", 2, "s", 0.001);
  addField(*form, "Projections", 6, "", 1800);
  addField(*form, "Photons", 8, "", 1e9);
  SpinBox* rejected = addField(*form, "Gain", 1, "", 123456);
  rejected->setMaximum(1e5);  // clamps the field to its bound

  EXPECT_TRUE(kvr::test::takeScreenshot(
      page, "spinbox_form",
      {"Source-object distance", "25.4 mm", "15 " + QString(QChar(0x00B5)) + "m", "60 kV",
       "2.6989 g/cm" + QString(QChar(0x00B3)), "1e-3 s", "1800", "1e+9", "1e+5"}));
}

}  // namespace
