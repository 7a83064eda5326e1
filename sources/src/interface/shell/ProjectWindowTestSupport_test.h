#pragma once
// A window with a project folder beside it, for the tests of the project
// lifecycle, the undo history and the change reactions: a set-up the test
// elements can compute a spectrum for (a line source and a sodium chloride
// scintillator), written as "<projects>/scan/scan.vexa".

#include "interface/shell/MainWindowTestSupport.h"
#include "interface/document/ProjectDocument.h"

#include "common/mesh/MeshManager.h"
#include "interface/testing/EventWait.h"
#include "interface/testing/FakeDialogs.h"
#include "interface/widgets/SpinBox.h"
#include "interface/worldWidget/SceneWidget.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTreeWidgetItemIterator>

#include <functional>

namespace kvr::test {

// A set-up the test elements can compute a spectrum for (a line source and a
// sodium chloride scintillator) in the project folder, with d0 as given; with
// a mesh key, one component made of that mesh.
inline QJsonObject computableProject(const QString& resources, const QString& projectFolder, double d0,
                                     const std::string& meshKey = {},
                                     const std::function<void(World&)>& adjust = {}) {
  World project;
  project.setPaths(resources.toStdString(), projectFolder.toStdString());
  project.projectionsDirectory = projectFolder.toStdString() + "/projections/";
  project.reconstructionDirectory = projectFolder.toStdString() + "/reconstructions/";
  project.source.type = 4;
  project.source.energy = 20000.0;
  project.detector.scintillator.formula = "NaCl";
  project.detector.scintillator.density = 2160.0;
  project.d0 = d0;
  if (!meshKey.empty()) {
    SampleComponent component;
    component.objectSample.meshes.emplace(meshKey, std::make_shared<Mesh>());
    project.sampleComponents.push_back(component);
  }
  if (adjust) adjust(project);
  QJsonObject object;
  project.write(object);
  return object;
}

class ProjectWindowTest : public MainWindowTest {
protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    if (IsSkipped()) return;
    window = makeWindow();
    folder = projects.path() + "/scan";
    file = folder + "/scan.vexa";
    writeProject(file);
  }
  void TearDown() override {
    // A preview the last edit started renders on: the window goes once it has
    // ended, so that no worker outlives the test program's statics.
    if (window) waitFor([this] { return !window->isWorkRunning(); });
    window.reset();
    MeshManager::getInstance().reset({}, {});
    MainWindowTest::TearDown();
  }

  // A computable project file in its own folder (made when missing), with d0
  // as given; with a mesh key, one component made of that mesh.
  void writeProject(const QString& path, double d0 = 0.42, const std::string& meshKey = {},
                    const std::function<void(World&)>& adjust = {}) const {
    const QString projectFolder = QFileInfo(path).absolutePath();
    ASSERT_TRUE(QDir().mkpath(projectFolder + "/data"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(QJsonDocument(computableProject(resources.path(), projectFolder, d0, meshKey, adjust)).toJson());
  }

  // A cube component ("cube") holding a part ("part") bound to it, both made
  // of the project's copy of the built-in cube, in a computable project file;
  // adjust changes the set-up further.
  void writeCubeWithPart(const std::function<void(World&)>& adjust = {}) const {
    copyCube(folder + "/data/cube.stl");
    writeProject(file, 0.42, "cube.stl", [&adjust](World& w) {
      w.sampleComponents[0].name = "cube";
      SampleSubComponent part;
      part.name = "part";
      part.bin2parent = true;
      part.objectSample.meshes.emplace("cube.stl", std::make_shared<Mesh>());
      w.sampleComponents[0].sampleSubComponents.push_back(part);
      if (adjust) adjust(w);
    });
  }

  // Opens a project file as the start page does; the loading dialog is answered.
  void openProject(const QString& path) {
    FakeDialogs loading;
    answerLoading(loading);
    window->openProjectFile(path);
  }
  static void answerLoading(FakeDialogs& fake) { fake.answerDialog(QDialog::Accepted, "LoadingDialog"); }
  // A copy of the built-in 1 mm cube as a mesh file of a project.
  void copyCube(const QString& target) const {
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::remove(target);
    ASSERT_TRUE(QFile::copy(resources.path() + "/meshes/cube_1mm.stl", target)) << target.toStdString();
  }

  World& world() { return MainWindowProbe::world(*window); }
  RunState& runState() { return MainWindowProbe::document(*window).runState(); }
  // A full run's hold of the result folders, as the projection tab takes it.
  void setRunning(bool on) {
    if (on)
      runMark = runState().tryStartRun();
    else
      runMark.release();
  }
  std::deque<document::State>& history() { return MainWindowProbe::history(*window); }
  bool saved() const { return MainWindowProbe::saved(*window); }

  static QByteArray contentOf(const QString& path) {
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<unreadable>");
  }
  static void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write("x");
  }
  // Processes events until the condition holds or the time is up; returns the condition.
  static bool waitFor(const std::function<bool()>& condition, int timeoutMs = kvr::test::kPatientMs) {
    return kvr::test::waitFor(condition, timeoutMs);
  }

  // The window shown and active, as the user has it: keys go to its focused widget.
  void showActive() {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  static void focusOn(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    widget->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitFor([widget] { return QApplication::focusWidget() == widget; }))
        << widget->metaObject()->className() << " never took the focus";
  }
  // Clicked into, typed over and taken with Return: the focus stays in the field.
  static void typeValue(QWidget* field, const QString& text) {
    focusOn(field);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
    kvr::test::deliverPostedEvents();
  }
  // A click on the first item of the scene tree that `matches`: the tree has
  // the focus, and the item's page shows.
  void selectItem(const std::function<bool(const QTreeWidgetItem&)>& matches, const QString& what) {
    SceneTreeWidget& tree = *MainWindowProbe::ui(*window).sceneWidget->sceneTreeWidget;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
      if (!matches(**it)) continue;
      focusOn(&tree);
      tree.setCurrentItem(*it, 0, QItemSelectionModel::ClearAndSelect);
      kvr::test::deliverPostedEvents();
      return;
    }
    FAIL() << "no tree item " << what.toStdString();
  }
  void selectItem(const QString& text) {
    selectItem([&text](const QTreeWidgetItem& item) { return item.text(0) == text; }, text);
  }
  // The current tree item renamed as the user renames it: its name editor
  // opened, typed over and taken with Return.
  void renameCurrentItem(const QString& name) {
    SceneTreeWidget& tree = *MainWindowProbe::ui(*window).sceneWidget->sceneTreeWidget;
    tree.editItem(tree.currentItem(), 0);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "no name editor";
    typeValue(editor, name);
  }
  // A control of the scene editor (of the page on show) by its name.
  template <class T>
  T* pageChild(const char* name) {
    return MainWindowProbe::ui(*window).sceneWidget->findChild<T*>(name);
  }

  // The transformation table's editor of the page on show, by row (translation
  // 0, rotation 1, scale 2) and column.
  SpinBox* cell(int row, int column) {
    auto* table = pageChild<QTableWidget>("transformationTable");
    return table ? qobject_cast<SpinBox*>(table->cellWidget(row, column)) : nullptr;
  }

  // A key pressed as the user presses it: into the widget that has the
  // focus, or the active window when none has it (a page rebuilt by undo).
  static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) focus = QApplication::activeWindow();
    ASSERT_NE(focus, nullptr) << "no window is active";
    QTest::keyClick(focus, key, modifiers);
    kvr::test::deliverPostedEvents();
  }

  QTemporaryDir projects;
  QString folder;
  QString file;
  std::unique_ptr<MainWindow> window;
  RunState::RunMark runMark;
};

}  // namespace kvr::test
