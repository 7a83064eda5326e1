// A project made from nothing, as a user makes it: the new-project dialog,
// the sample built from built-in shapes, materials given, a refused rename and
// a deletion.

#include "interface/acceptance/AcceptanceSupport_test.h"

#include "interface/viewers/scene3d/Viewer3D_V2.h"
#include "interface/widgets/SpinBox.h"
#include "world/elements/CompositeMaterial.h"
#include "world/elements/PeriodicTable.h"

#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QTimer>
#include <QToolTip>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

namespace {

// The count of mesh reads the scene editor keeps for its tests.
struct SceneReads : SceneWidget {
  using SceneWidget::meshReadsRunning;
};

class ProjectAndSample : public kvr::test::AcceptanceTest {
protected:
  QString dataFolder() const { return workFolder() + "/sample/data"; }
  QStringList dataFiles() const { return QDir(dataFolder()).entryList(QDir::Files); }
  // The actions of the tool bar of the properties pane.
  QStringList paneActions() const {
    QStringList texts;
    if (auto* bar = visible<QToolBar>())
      for (QAction* a : bar->actions()) texts << a->text();
    return texts;
  }
  void triggerPaneAction(const QString& text) {
    auto* bar = visible<QToolBar>();
    ASSERT_NE(bar, nullptr) << "no tool bar on the page";
    for (QAction* a : bar->actions())
      if (a->text() == text) {
        a->trigger();
        waitForMeshes();
        return;
      }
    FAIL() << "no action " << text.toStdString() << " on the page; it has " << paneActions().join(", ").toStdString();
  }
  // Mesh files are read on a thread of their own.
  void waitForMeshes() {
    EXPECT_TRUE(kvr::test::waitFor([this] { return (ui().sceneWidget->*&SceneReads::meshReadsRunning)() == 0; }));
    kvr::test::deliverPostedEvents();
  }
  // Types a formula into the page's composition field, a key at a time.
  void typeComposition(const QString& formula) {
    auto* edit = named<QLineEdit>("compositionEdit");
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, formula);
    kvr::test::deliverPostedEvents();
  }
  bool runAndRefreshEnabled() {
    auto* run = window().findChild<QPushButton*>("runSimulationButton");
    auto* refresh = window().findChild<QPushButton*>("refreshPreviewButton");
    return run && refresh && run->isEnabled() && refresh->isEnabled();
  }
  const ObjectSample& component(size_t i) { return world().sampleComponents.at(i).objectSample; }
  // The state debounce has recorded the last change, if any.
  bool stateRecorded() {
    return kvr::test::waitFor([this] { return !MainWindowProbe::document(window()).stateTimer()->isActive(); });
  }
};

TEST_F(ProjectAndSample, ASampleIsBuiltFromShapesGivenWaterAndEdited) {
  newProject("sample");
  EXPECT_TRUE(QFileInfo::exists(workFolder() + "/sample/sample.vexa"));
  EXPECT_TRUE(shot("A01_new_project", {"Acquisition Setup", "Sample", "Viewer 3d"}, {viewer3d()}));

  // The sample's page offers the five shapes; nothing is selected in the view.
  selectTreeItem("Sample");
  EXPECT_EQ(paneActions(), (QStringList{"Add new mesh component", "Add new sphere component",
                                        "Add new cylinder component", "Add new cube component",
                                        "Add new wedge component"}));
  EXPECT_TRUE(MainWindowProbe::selectedObjects(window()).empty());
  EXPECT_TRUE(shot("A02_sample_page", {"Sample"}, {viewer3d()}));
  const QImage emptyView = lastShotArea(viewer3d());

  // A sphere: its item, its page, its mesh copied beside the project.
  triggerPaneAction("Add new sphere component");
  ASSERT_EQ(world().sampleComponents.size(), 1u);
  EXPECT_EQ(world().sampleComponents[0].name, "Component_0");
  ASSERT_NE(treeItem("Component_0"), nullptr);
  EXPECT_NE(named("compositionEdit"), nullptr) << "the component's page is not shown";
  // The project's account of the meshes it put there lists the copy.
  EXPECT_EQ(dataFiles(), (QStringList{"meshes.key", "sphere_d1mm.stl"}));
  // The view stays framed on the empty set-up until the user asks for the whole scene.
  clickButton("xyzIsoButton");
  EXPECT_TRUE(shot("A03_first_sphere", {"Component_0"}, {viewer3d()}));
  EXPECT_EQ(ui().viewer3dWidget->objects().size(), 1u) << "the 3-D view does not hold the sphere";
  EXPECT_NE(lastShotArea(viewer3d()), emptyView) << "the 3-D view did not change";

  // A second sphere shares the copied file.
  selectTreeItem("Sample");
  triggerPaneAction("Add new sphere component");
  ASSERT_EQ(world().sampleComponents.size(), 2u);
  EXPECT_EQ(world().sampleComponents[1].name, "Component_1");
  EXPECT_NE(treeItem("Component_1"), nullptr);
  EXPECT_EQ(ui().viewer3dWidget->objects().size(), 2u);
  EXPECT_EQ(dataFiles(), (QStringList{"meshes.key", "sphere_d1mm.stl"}));

  // A cube inside the first sphere: air-like nitrogen, bound to its parent.
  selectTreeItem("Component_0");
  clickButton("addCubeButton");
  waitForMeshes();
  ASSERT_EQ(world().sampleComponents[0].sampleSubComponents.size(), 1u);
  const SampleSubComponent& cube = world().sampleComponents[0].sampleSubComponents[0];
  EXPECT_EQ(cube.name, "Component_0#0");
  ASSERT_NE(treeItem("Component_0#0"), nullptr);
  EXPECT_TRUE(treeItem("Component_0#0")->isSelected());
  EXPECT_EQ(cube.objectSample.getMaterialName(), "N");
  const PeriodicTable& table = PeriodicTable::getInstance(true);
  EXPECT_DOUBLE_EQ(cube.objectSample.getDensity(), table.density(table.getAtomicNumber("N")));
  auto* link = named<QPushButton>("linkTransfo2Parent");
  ASSERT_NE(link, nullptr);
  EXPECT_TRUE(link->isChecked());
  EXPECT_EQ(link->text(), "Unlink to parent");  // what a click on the checked button does
  EXPECT_EQ(named<QLineEdit>("compositionEdit")->text(), "N");
  EXPECT_TRUE(shot("A04_cube_subcomponent", {"Component_0#0", "Unlink to parent"}, {viewer3d()}));

  // Water everywhere: H2O at 1 g/cm3 is the catalogue's water, which the list
  // names as it does when water is chosen there; the run can start, no
  // complaint pops up.
  for (const char* item : {"Component_0", "Component_1", "Component_0#0"}) {
    SCOPED_TRACE(item);
    selectTreeItem(item);
    typeComposition("H2O");
    typeInto("densitySpinBox", "1");
    auto* edit = named<QLineEdit>("compositionEdit");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "H2O");
    EXPECT_FALSE(edit->styleSheet().contains("rgb(125, 18, 20)")) << edit->styleSheet().toStdString();
    auto* list = named<QComboBox>("friendlyNameComboBox");
    ASSERT_NE(list, nullptr);
    const auto entry = table.getCompositeMaterial(list->currentText().toStdString());
    ASSERT_TRUE(entry) << list->currentText().toStdString();
    EXPECT_EQ(entry->name, "H2O");
  }
  const std::vector<const ObjectSample*> bodies{&component(0), &component(1),
                                                &world().sampleComponents[0].sampleSubComponents[0].objectSample};
  for (const ObjectSample* body : bodies) {
    EXPECT_EQ(body->getMaterialName(), "H2O");
    EXPECT_NEAR(body->getDensity(), 1000.0, 1e-9);
  }
  EXPECT_TRUE(runAndRefreshEnabled());
  kvr::test::settle(1500);
  EXPECT_FALSE(QToolTip::isVisible() && QToolTip::text().contains("Incorrect parameters")) << QToolTip::text().toStdString();
  EXPECT_TRUE(shot("A05_water_everywhere", {"H2O"}, {viewer3d()}));

  // A name taken by the other component is refused and the old one comes back.
  answers.answerMessageBox(QMessageBox::Ok, "Can't rename sample component");
  const size_t asked = answers.asked().size();
  renameTreeItem("Component_1", "Component_0");
  // The scene editor takes the tree's requests in a later turn of the event loop.
  EXPECT_TRUE(kvr::test::waitFor([&] { return answers.asked().size() > asked; })) << "no refusal";
  kvr::test::deliverPostedEvents();
  EXPECT_EQ(world().sampleComponents[1].name, "Component_1");
  EXPECT_NE(treeItem("Component_1"), nullptr);
  ASSERT_FALSE(answers.asked().empty());
  EXPECT_EQ(answers.asked().back().text,
            "Can't rename sample component, another sample component with same name Component_0 already exists");

  // The Delete key deletes the selected component once the user confirms.
  selectTreeItem("Component_1");
  answers.answerMessageBox(QMessageBox::Ok);
  ASSERT_NE(treeItem("Component_1"), nullptr);
  QTest::keyClick(treeItem("Component_1")->treeWidget(), Qt::Key_Delete);
  EXPECT_TRUE(kvr::test::waitFor([&] { return world().sampleComponents.size() == 1u; })) << "nothing deleted";
  kvr::test::deliverPostedEvents();
  EXPECT_EQ(answers.asked().back().text, "The selected items will be deleted.");
  EXPECT_EQ(world().sampleComponents.size(), 1u);
  EXPECT_EQ(treeItem("Component_1"), nullptr);
  EXPECT_NE(treeItem("Component_0"), nullptr);
  EXPECT_EQ(ui().viewer3dWidget->objects().size(), 2u);  // the sphere and its cube
  EXPECT_TRUE(shot("A06_after_deletion", {"Component_0", "Component_0#0"}, {viewer3d()}));

  // The wheel over the component's page, as a mouse sends it: the fields
  // under the pointer keep their values (the pane scrolls where it can).
  selectTreeItem("Component_0");
  ASSERT_TRUE(stateRecorded()) << "the deletion's state was never recorded";
  const ObjectSample before = component(0);
  const std::size_t states = MainWindowProbe::history(window()).size();
  std::vector<SpinBox*> fields;
  for (SpinBox* field : window().findChildren<SpinBox*>())
    if (field->isVisible() && field->isEnabled()) fields.push_back(field);
  ASSERT_GE(fields.size(), 5u) << "the page's fields";
  for (SpinBox* field : fields) {
    QWidget* top = field->window();
    const QPoint at = field->mapTo(top, field->rect().center());
    for (int notch = 0; notch < 3; ++notch)
      QWindowSystemInterface::handleWheelEvent(top->windowHandle(), at, top->mapToGlobal(at), QPoint(),
                                               QPoint(0, -120));
    QWindowSystemInterface::flushWindowSystemEvents();
    kvr::test::deliverPostedEvents();
  }
  // A change the notches made would be recorded once its debounce settles.
  ASSERT_TRUE(stateRecorded());
  EXPECT_EQ(component(0).getTransform(), before.getTransform());
  EXPECT_EQ(component(0).getDensity(), before.getDensity());
  EXPECT_EQ(MainWindowProbe::history(window()).size(), states) << "a change was recorded";
}

}  // namespace
