// The scene editor drawn on the X server in the program's style: two
// components, one with a subcomponent, one object hidden, and the Sample
// item's tool bar below the tree.

#include <QApplication>

#include "interface/testing/DisplayTest.h"
#include "interface/testing/Screenshot.h"
#include "interface/worldWidget/PropertiesPaneTestSupport_test.h"
#include "interface/worldWidget/SceneWidget.h"

namespace {

class SceneEditorScreenshot : public kvr::test::ComponentPageTest {
protected:
  void SetUp() override {
    if (!kvr::test::hasDisplay()) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  }
  void TearDown() override { qApp->setStyleSheet(QString()); }
};

TEST_F(SceneEditorScreenshot, TwoComponentsAndTheSampleToolBar) {
  SampleComponent& sphere = addComponent(0);
  sphere.name = "Sphere";
  SampleSubComponent core;
  core.name = "Sphere#0";
  core.sampleSubComponentType = 4;
  core.objectSample.visible = false;
  sphere.sampleSubComponents.push_back(core);
  addComponent(1).name = "Wedge";
  SceneWidget editor;
  editor.setWorld(&world);
  editor.updateTree();
  editor.resize(360, 900);
  editor.sceneTreeWidget->topLevelItem(1)->setSelected(true);
  EXPECT_TRUE(kvr::test::takeScreenshot(editor, "scene_editor",
                                        {"Acquisition Setup", "Detector", "Sample", "Sphere", "Sphere#0", "Wedge",
                                         "Reconstruction", "Scatter Simulation (beta)"}));
}

}  // namespace
