// The reconstruction tab's status bar with the volume selected and a pixel
// read out, drawn on the X server in the program's style.

#include <QCoreApplication>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "interface/tabs/reconstruction/ReconstructionStatusBarWidget.h"
#include "interface/testing/DisplayTest.h"
#include "interface/testing/QtPrinters.h"
#include "interface/testing/Screenshot.h"

namespace {

using ReconstructionStatusBarScreenshot = kvr::test::DisplayTest;

TEST_F(ReconstructionStatusBarScreenshot, VolumeSliceAndReadOut) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  ReconstructionStatusBarWidget bar;
  bar.setWindowTitle("Reconstruction status bar");
  bar.resize(760, 80);
  bar.setVolumeSliceCount(256);
  bar.setImageList({"Volume", "slice_0128"}, "Volume");
  // The mouse reads a pixel out once the bar is on screen.
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  QCoreApplication::processEvents();
  bar.setPixelPosition(101, 77, 0.25f, -0.12f, 0.0123456f);
  EXPECT_TRUE(kvr::test::takeScreenshot(bar, "reconstruction_status_bar",
                                        {"Image:", "Volume", "Volume slice", "0.012346", "Value:"}));
  EXPECT_EQ(bar.findChild<QTableWidget*>("coordinatesTable")->verticalHeaderItem(1)->text(), "Centimeters");
}

}  // namespace
