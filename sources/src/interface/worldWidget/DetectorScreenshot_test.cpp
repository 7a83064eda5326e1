// The detector page on a user assembly, and its name dialog, drawn on the X
// server in the program's style and kept as screenshots.

#include <QLineEdit>

#include <gtest/gtest.h>

#include "interface/testing/Screenshot.h"
#include "interface/worldWidget/CatalogueTestSupport.h"
#include "interface/worldWidget/DetectorTypeWidget.h"
#include "interface/worldWidget/DetectorWidget.h"

namespace {

using DetectorScreenshot = kvr::test::CatalogueScreenshotTest;

TEST_F(DetectorScreenshot, UserAssembly) {
  world.detector = DataBase<Detector>::getInstance().getElement("Microscope 10x LuAG 20um");
  world.detector.name = "Bench microscope";
  ASSERT_TRUE(DataBase<Detector>::getInstance().addElement(world.detector));
  DetectorWidget page(&world);
  page.resize(450, 214);
  EXPECT_TRUE(kvr::test::takeScreenshot(page, "detector_page", {"Detector", "Bench microscope"}));
}

TEST_F(DetectorScreenshot, NameDialog) {
  Detector record;
  DetectorTypeWidget dialog(&record);
  dialog.findChild<QLineEdit*>("typeLineEdit")->setText("Bench microscope");
  EXPECT_TRUE(kvr::test::takeScreenshot(dialog, "detector_name_dialog", {"Name:", "Bench microscope", "OK", "Cancel"}));
}

}  // namespace
