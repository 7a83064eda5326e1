// The properties pane drawn on the X server in the program's style, with the
// page of a component and with the Sample item's tool bar.

#include <QApplication>

#include "interface/testing/DisplayTest.h"
#include "interface/testing/Screenshot.h"
#include "interface/worldWidget/PropertiesPaneTestSupport_test.h"
#include "world/elements/PeriodicTable.h"

namespace {

class PropertiesPaneScreenshot : public kvr::test::PropertiesPaneTest {
protected:
  void SetUp() override {
    if (!kvr::test::hasDisplay()) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  }
  void TearDown() override { qApp->setStyleSheet(QString()); }
};

TEST_F(PropertiesPaneScreenshot, ComponentPage) {
  world.getObjectSample(2).setMaterial(PeriodicTable::getInstance(true).getCompositeMaterial("Water"));
  pane->showComponentPage(2, true);
  pane->resize(470, 700);
  EXPECT_TRUE(kvr::test::takeScreenshot(*pane, "properties_pane_component",
                                        {"Add subcomponent:", "Material", "Water", "H2O", "3D render", "Transformation", "Meshes"}));
}

TEST_F(PropertiesPaneScreenshot, SampleToolBar) {
  pane->showSamplePage();
  pane->resize(470, 120);
  EXPECT_TRUE(kvr::test::takeScreenshot(*pane, "properties_pane_sample", {}));
}

}  // namespace
