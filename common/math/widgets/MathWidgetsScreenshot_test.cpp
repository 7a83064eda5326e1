// The curve plot with two spectra above a range slider, drawn on the X server
// in the program's dark colours and kept as a screenshot.

#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "CurvesWidget.h"
#include "ctkRangeSlider.h"
#include "interface/testing/DisplayTest.h"
#include "interface/testing/Screenshot.h"

namespace {

using MathWidgetsScreenshot = kvr::test::DisplayTest;

// A tube-like spectrum up to 120 keV with two lines, as fractions of its
// peak; the second, behind a filter, loses its low energies.
std::vector<std::pair<float, float>> spectrum(bool filtered) {
  std::vector<std::pair<float, float>> points;
  for (int e = 5; e <= 120; ++e) {
    double y = (120.0 - e) / 120 * (1 - std::exp(-e / 15.0));
    y += 0.5 * std::exp(-std::pow((e - 59.3) / 1.2, 2)) + 0.3 * std::exp(-std::pow((e - 67.2) / 1.2, 2));
    if (filtered) y *= std::exp(-std::pow(30.0 / e, 3));
    points.emplace_back(float(e), float(y));
  }
  float peak = 0;
  for (const auto& point : points) peak = std::max(peak, point.second);
  for (auto& point : points) point.second /= peak;
  return points;
}

TEST_F(MathWidgetsScreenshot, CurvePlotAboveRangeSlider) {
  QWidget page;
  page.setWindowTitle("Curves");
  QPalette dark = page.palette();
  dark.setColor(QPalette::Window, QColor(45, 45, 48));
  dark.setColor(QPalette::Base, QColor(30, 30, 33));
  dark.setColor(QPalette::WindowText, Qt::white);
  page.setPalette(dark);
  page.setAutoFillBackground(true);

  auto* layout = new QVBoxLayout(&page);
  auto* plot = new CurvesWidget(&page);
  layout->addWidget(plot, 1);
  auto* slider = new ctkRangeSlider(Qt::Horizontal, &page, 120);
  slider->setDoubleMode(true);
  slider->setValues(20, 90);
  layout->addWidget(slider);
  page.resize(720, 420);

  plot->addCurve("source", spectrum(false), QColor(80, 170, 255), 1);
  plot->addCurve("filtered", spectrum(true), QColor(255, 140, 40), 2);

  EXPECT_TRUE(kvr::test::takeScreenshot(page, "curves_and_range_slider"));

  bool titleShown = false;
  for (QGraphicsItem* item : plot->scene()->items())
    if (auto* text = qgraphicsitem_cast<QGraphicsSimpleTextItem*>(item))
      titleShown = titleShown || (text->text() == "Energy (keV)" && text->isVisible());
  EXPECT_TRUE(titleShown);
}

}  // namespace
