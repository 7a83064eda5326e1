// The contrast histogram of an image with two materials, its contrast window
// set inside the histogram, and the histogram settings dialog, drawn on the X
// server in the program's style and kept as screenshots.

#include <QPushButton>

#include <gtest/gtest.h>

#include "interface/testing/DisplayTest.h"
#include "interface/testing/QtPrinters.h"
#include "interface/testing/Screenshot.h"
#include "interface/viewers/image/HistogramConfigDialog.h"
#include "interface/viewers/image/HistogramTestSupport_test.h"
#include "interface/viewers/image/HistogramWidget.h"
#include "interface/widgets/SpinBox.h"

namespace {

using HistogramWidgetScreenshot = kvr::test::DisplayTest;

TEST_F(HistogramWidgetScreenshot, TwoPeaksWithTheirContrastWindow) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  HistogramWidget widget;
  widget.setWindowTitle("Contrast histogram");
  widget.resize(465, 170);
  widget.setHistogram(histogramtest::twoPeaks());
  widget.setContrastLines(700, 3300);
  widget.lockMaxButton->setChecked(true);

  EXPECT_TRUE(kvr::test::takeScreenshot(widget, "contrast_histogram", {"Min:", "Max:", "700", "3300"}));
  EXPECT_EQ(widget.lowValueSpinBox()->value(), 700.0);
  // Shown, the view still holds the whole drawing with its labels.
  EXPECT_EQ(widget.view()->sceneRect().left(), 0.0);
  EXPECT_EQ(widget.view()->sceneRect().right(), 4000.0);
}

TEST_F(HistogramWidgetScreenshot, SettingsDialogWithTypedEdges) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  HistogramConfigDialog dialog(256, false, 0.f, 4000.f, 250.f, 3750.f);
  EXPECT_EQ(dialog.windowTitle(), "Histogram settings");
  EXPECT_TRUE(kvr::test::takeScreenshot(
      dialog, "histogram_config_dialog",
      {"Nb bins", "256", "Automatic histogram edges configuration", "Low edge", "250",
       "High edge", "3750", "OK", "Cancel"}));
}

}  // namespace
