// The scene editor drawn on the X server in the program's style: two
// components, one with a subcomponent, one object hidden, and the Sample
// item's tool bar below the tree.

#include <QApplication>
#include <QTest>

#include <boost/filesystem/operations.hpp>

#include "common/mesh/MeshManager.h"
#include "interface/testing/ModalAction.h"
#include "interface/widgets/DialogSeam.h"

#include "interface/testing/DisplayTest.h"
#include "interface/testing/EventWait.h"
#include "interface/testing/Screenshot.h"
#include "interface/worldWidget/HeldCopies_test.h"
#include "interface/worldWidget/PropertiesPaneTestSupport_test.h"
#include "interface/worldWidget/SceneWidget.h"

namespace {

// The editor with its count of hand-overs whose copies or reads run.
class ReadingSceneWidget : public SceneWidget {
public:
  using SceneWidget::meshReadsRunning;
};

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

// Shapes added through the editor's own operations, read from the build's
// built-in meshes: the new subcomponent's page below the tree.
TEST_F(SceneEditorScreenshot, AddedShapesAndTheNewSubComponentsPage) {
  boost::filesystem::create_directories(dir.path() / "data");
  MeshManager::getInstance().reset(dir.path() / "data", boost::filesystem::path(PELORIX_RESOURCES_DIR) / "meshes");
  ReadingSceneWidget editor;
  editor.setWorld(&world);
  editor.updateTree();
  editor.resize(480, 900);
  editor.addSphereComponent();
  editor.addCylinderSubComponent(0);
  // The meshes are copied into the project, then read; each end selects its object.
  kvr::test::waitFor([&] { return editor.meshReadsRunning() == 0; });
  ASSERT_TRUE(world.getSubObjectSample(0, 0).isLoaded());
  editor.updateTree();
  editor.sceneTreeWidget->selectSubComponent(0, 0);
  EXPECT_TRUE(kvr::test::takeScreenshot(editor, "scene_editor_added_shapes",
                                        {"Sample", "Component_0", "Component_0#0", "N", "1 mm"}));
  // Let the reads' last queued calls run before the World goes.
  QApplication::processEvents();
  MeshManager::getInstance().reset({}, {});
}

// A sphere added while its mesh file is copied into the project: the bar
// below the properties counts the files.
TEST_F(SceneEditorScreenshot, TheBarOfAMeshCopy) {
  boost::filesystem::create_directories(dir.path() / "data");
  MeshManager::getInstance().reset(dir.path() / "data", boost::filesystem::path(PELORIX_RESOURCES_DIR) / "meshes");
  kvr::test::HeldCopies copies;
  ReadingSceneWidget editor;
  editor.setWorld(&world);
  editor.updateTree();
  editor.resize(480, 900);
  editor.addSphereComponent();
  // The copy is held: the bar says so until it is let go.
  kvr::test::deliverPostedEvents();
  EXPECT_TRUE(kvr::test::takeScreenshot(editor, "scene_editor_mesh_copy",
                                        {"Add subcomponent:", "Copying mesh files into the project: 0 of 1"}));
  copies.release();
  kvr::test::waitFor([&] { return editor.meshReadsRunning() == 0; });
  EXPECT_EQ(editor.meshReadsRunning(), 0);
  MeshManager::getInstance().reset({}, {});
}

// A file that is no mesh given to a component: the one box of its read.
TEST_F(SceneEditorScreenshot, TheMeshReadErrorBox) {
  boost::filesystem::create_directories(dir.path() / "data");
  MeshManager::getInstance().reset(dir.path() / "data", boost::filesystem::path(PELORIX_RESOURCES_DIR) / "meshes");
  const std::string bad = dir.file("bad.stl");
  kvr::test::writeFile(bad, "solid nothing\n garbage");
  addComponent(0).name = "Sphere";
  SceneWidget editor;
  editor.setWorld(&world);
  editor.updateTree();
  editor.resize(360, 600);
  editor.show();
  dialogs::ScopedHandlers qt(dialogs::qtHandlers());
  bool shot = false;
  bool acted = false;
  kvr::test::actOnNextModal(
      [&](QWidget& box) {
        acted = true;
        shot = kvr::test::takeScreenshot(box, "mesh_read_error_box",
                                         {"Error while reading mesh file:", "Failed to read data from mesh file"});
        if (auto* message = qobject_cast<QMessageBox*>(&box)) message->button(QMessageBox::Ok)->click();
      },
      kvr::test::kPatientMs);
  editor.addMeshesToComponent(0, {boost::filesystem::path(bad)});
  kvr::test::waitFor([&] { return acted; });
  EXPECT_TRUE(shot);
  EXPECT_EQ(world.sampleComponents.size(), 1u);
  MeshManager::getInstance().reset({}, {});
}

}  // namespace
