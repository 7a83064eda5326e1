#pragma once
// What the acceptance scenarios share: the real main window on the build's
// resources folder, shown on the X server as the program shows it, with
// per-user folders and settings in temporary folders (the test main), no GPU
// and every dialog answered through the seam; screenshots of each step under
// <build>/acceptance; waiting with the event loop; finding what the user
// would click by its name or its text.
//
//   class Scenario : public kvr::test::AcceptanceTest {};
//   TEST_F(Scenario, Something) {
//     newProject("first");
//     clickButton("Sample");
//     EXPECT_TRUE(shot("sample_selected", {"Sample", "Component"}, {viewer3d()}));
//   }

#include "interface/shell/MainWindowTestSupport.h"

#include "common/core/Log.h"
#include "interface/testing/EventWait.h"
#include "interface/testing/FakeDialogs.h"
#include "interface/testing/FolderCopy.h"
#include "interface/testing/QtPrinters.h"

#include <QAbstractButton>
#include <QAction>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace kvr::test {

// The build's resources folder, as the program finds it beside itself.
QString buildResourcesFolder();
// "<build>/acceptance": the screenshots stay there after the run.
QString acceptanceShotsFolder();

class AcceptanceTest : public DisplayTest {
protected:
  void SetUp() override;
  void TearDown() override;

  MainWindow& window() { return *window_; }
  Ui::MainWindow& ui() { return MainWindowProbe::ui(*window_); }
  World& world() { return MainWindowProbe::world(*window_); }
  QWidget* viewer3d() { return ui().viewer3dWidget; }
  // A temporary folder for the scenario's projects and outputs.
  QString workFolder() const { return work_.path(); }
  QString projectFile() const { return MainWindowProbe::projectFile(*window_).absoluteFilePath(); }

  // Closes the window as the user quits, then starts a new one on the same
  // resources and settings, as starting the program again does. Questions the
  // closing asks must be answered first.
  void restartProgram();

  // A new project "<workFolder>/<name>/<name>.vexa" through the new-project
  // dialog and the folder chooser, as the user makes one.
  void newProject(const QString& name);
  // Opens a project file as the start page does; the loading dialog is answered.
  void openProject(const QString& path);
  // A copy of an example of the build's resources folder in the work folder;
  // returns the copy's project file.
  QString copyExample(const QString& name) const;

  // Grabs what the X server shows of the main window (the 3-D view's OpenGL
  // content included), writes <build>/acceptance/<name>.png and checks it: not
  // one uniform colour, every expected text part of a text the window shows,
  // and the area of every given view not uniform either.
  ::testing::AssertionResult shot(const QString& name, const QStringList& expectedTexts = {},
                                  const std::vector<const QWidget*>& viewsThatMustNotBeUniform = {});

  // The same for another top-level window of the program (a viewer opened
  // beside the main window): what the X server shows of it, checked alike.
  ::testing::AssertionResult shotOf(QWidget& topLevel, const QString& name, const QStringList& expectedTexts = {},
                                    const std::vector<const QWidget*>& viewsThatMustNotBeUniform = {});

  // What a widget covered in the last shot, to compare steps ("the sphere
  // appeared in the view"); a null image before the first shot.
  QImage lastShotArea(const QWidget* widget) const;

  // Visible widgets of the window and of its open dialogs, found as the user
  // finds them. Each returns nullptr when there is none.
  template <class T = QWidget>
  T* named(const QString& objectName) const {
    for (T* w : window_->findChildren<T*>(objectName))
      if (w->isVisible()) return w;
    return nullptr;
  }
  QAbstractButton* button(const QString& textOrName) const;
  QAction* action(const QString& textOrName) const;
  // An item of a visible tree of the window whose first column reads text.
  QTreeWidgetItem* treeItem(const QString& text) const;
  // The visible widget of a class, the first in the window's child order.
  template <class T>
  T* visible() const {
    for (T* w : window_->findChildren<T*>())
      if (w->isVisible()) return w;
    return nullptr;
  }

  // Clicks a visible, enabled button found by text or object name; fails the test otherwise.
  void clickButton(const QString& textOrName);
  // Selects a tree item (and only it), as a click on it does.
  void selectTreeItem(const QString& text);
  // Opens the context menu of a widget as a right click at pos does and
  // chooses the entry of that text; fails the test when no menu or no such
  // entry comes (the menu is then closed).
  void chooseFromContextMenu(QWidget* widget, const QString& entry, QPoint pos = {10, 10});
  // Renames a tree item in its editor, as a double click and typing do.
  void renameTreeItem(const QString& text, const QString& newText);
  // Shows a tab of the main window's tab widget.
  void showTab(QWidget* tab);
  // Types into a visible number field (SpinBox) and presses Return, as the user does.
  void typeInto(const QString& fieldName, const QString& text);
  // Chooses the entry of a visible list by its text (activated follows).
  void choose(const QString& listName, const QString& entryText);

  // Answers every dialog of the scenario; unused answers fail the test at its end.
  FakeDialogs answers;
  // Every line logged during the scenario.
  kvr::log::CaptureSink log;

private:
  gpucheck::ScopedDeviceCounter noGpu_{[] { return 0; }};
  void startProgram();

  QTemporaryDir work_;
  std::unique_ptr<MainWindow> window_;
  QImage lastShot_;
  QPointer<QWidget> lastShotWindow_;
};

}  // namespace kvr::test
