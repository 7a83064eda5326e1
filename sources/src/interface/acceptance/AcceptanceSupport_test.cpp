/*
 * Drives a real main window the way a user would and checks what it then shows. Set-up clears the
 * user state before it builds the window; tear-down waits for running work before it destroys the
 * window and empties the mesh manager. The acting helpers find a widget by its text or object
 * name, act on it, then deliver posted events, so a scenario can test the outcome on its next
 * line. Answers to dialogs are registered before the action that opens them. A shot grabs the
 * window from the screen, and the last grab is kept so that later steps can crop views from it.
 */
#include "interface/acceptance/AcceptanceSupport_test.h"

#include "common/mesh/MeshManager.h"
#include "interface/shell/NewProjectWindow.h"
#include "interface/shell/ShellSettings.h"
#include "interface/testing/Screenshot.h"
#include "interface/viewers/scene3d/Viewer3D_V2.h"
#include "interface/widgets/SpinBox.h"
#include "interface/worldWidget/EditorTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <algorithm>

namespace kvr::test {

namespace {

constexpr int kExposeTimeoutMs = 10000;

// Takes out each ampersand, so a label stored as "&New" matches the plain "New" a scenario asks
// for.
QString withoutMnemonic(QString text) { return text.remove('&'); }

// The part of the grabbed window that a widget covers, in the image's pixels.
QImage areaOf(const QImage& image, const QWidget& window, const QWidget& view) {
  // Widget geometry is in logical pixels, the grab in device pixels. At a ratio of 2, a 100 x 50
  // view at (10, 20) covers 200 x 100 image pixels at (20, 40).
  const qreal ratio = image.devicePixelRatio();
  const QRect area(view.mapTo(&window, QPoint(0, 0)) * ratio, view.size() * ratio);
  // QImage::copy fills what lies outside the source, and that fill could make a uniform view look
  // varied; hence the cut to the image.
  return image.copy(area.intersected(image.rect()));
}

// A text counts as shown when one shown string contains it, case included: "Slice" is found in
// "Slice 32". An empty result means nothing is missing.
QStringList missingTexts(const QStringList& shown, const QStringList& expected) {
  QStringList missing;
  for (const QString& text : expected)
    if (std::none_of(shown.begin(), shown.end(), [&](const QString& s) { return s.contains(text); }))
      missing << text;
  return missing;
}

}  // namespace

QString buildResourcesFolder() { return QStringLiteral(PELORIX_RESOURCES_DIR); }

QString acceptanceShotsFolder() { return QStringLiteral(PELORIX_ACCEPTANCE_SHOTS_DIR); }

void AcceptanceTest::SetUp() {
  DisplayTest::SetUp();
  // A skip in the base set-up returns only from that function, so this one has to leave by itself
  // before it builds a window.
  if (IsSkipped()) return;
  ASSERT_TRUE(work_.isValid());
  // A first start of this version: no settings, no per-user documents, no notes to show.
  resetUserState();
  shellSettings().setValue("version", "1.4.12");
  useProgramStyleSheet();
  startProgram();
}

// A fatal assertion here leaves only this function. When it fails during SetUp, googletest does
// not run the test body but still calls TearDown.
void AcceptanceTest::startProgram() {
  window_ = std::make_unique<MainWindow>(buildResourcesFolder());
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get(), kExposeTimeoutMs)) << "the main window was never shown";
  deliverPostedEvents();
}

// The old window is destroyed before the meshes are emptied, and both happen before the new window
// is built. The user state is not reset here, unlike in SetUp, so stored settings carry over to
// the second start.
void AcceptanceTest::restartProgram() {
  ASSERT_TRUE(window_->close()) << "the window refused to close";
  window_.reset();
  MeshManager::getInstance().reset({}, {});
  startProgram();
}

void AcceptanceTest::TearDown() {
  // TearDown also runs after a skipped or failed set-up, when there may be no window.
  if (window_) {
    // Work still running (a run the scenario stopped) ends before the window goes.
    waitFor([this] { return !window_->isWorkRunning(); });
    window_.reset();
  }
  MeshManager::getInstance().reset({}, {});
  DisplayTest::TearDown();
}

// Call it with no project loaded: the wait reads projectLoaded, which would end it at once if a
// project were already open.
void AcceptanceTest::newProject(const QString& name) {
  answers.answerDialog(
      [name](QDialog& dialog) {
        dialog.findChild<QLineEdit*>()->setText(name);
        static_cast<NewProjectWindow&>(dialog).validate();
      },
      "New project");
  answers.answerExistingFolder(workFolder());
  QAction* create = action("actionNew");
  ASSERT_NE(create, nullptr);
  create->trigger();
  ASSERT_TRUE(waitFor([this] { return world().projectLoaded; })) << "the new project never opened";
  deliverPostedEvents();
}

void AcceptanceTest::openProject(const QString& path) {
  answers.answerDialog(QDialog::Accepted, "LoadingDialog");
  window_->openProjectFile(path);
  ASSERT_TRUE(waitFor([this] { return world().projectLoaded; })) << "the project never opened: " << path.toStdString();
  deliverPostedEvents();
}

// Scenarios work on a copy, so the shipped example stays unchanged. For the name "demo" the result
// is demo/demo.vexa in the work folder. A failed copy is recorded but the path is still returned,
// since a fatal assertion needs a void function.
QString AcceptanceTest::copyExample(const QString& name) const {
  const QString target = workFolder() + "/" + name;
  EXPECT_TRUE(copyFolder(buildResourcesFolder() + "/examples/" + name, target)) << name.toStdString();
  return target + "/" + name + ".vexa";
}

::testing::AssertionResult AcceptanceTest::shot(const QString& name, const QStringList& expectedTexts,
                                                const std::vector<const QWidget*>& viewsThatMustNotBeUniform) {
  return shotOf(*window_, name, expectedTexts, viewsThatMustNotBeUniform);
}

::testing::AssertionResult AcceptanceTest::shotOf(QWidget& topLevel, const QString& name,
                                                  const QStringList& expectedTexts,
                                                  const std::vector<const QWidget*>& viewsThatMustNotBeUniform) {
  if (!topLevel.isVisible()) topLevel.show();
  if (!QTest::qWaitForWindowExposed(&topLevel, kExposeTimeoutMs))
    return ::testing::AssertionFailure() << "the window of shot \"" << name.toStdString() << "\" is not shown";
  // The renders that the last step asked of the 3-D views on show (a hidden
  // one draws when it shows), then the repaints.
  deliverPostedEvents();
  for (const Viewer3D_V2* view : topLevel.findChildren<Viewer3D_V2*>())
    if (view->isVisible() && !waitFor([view] { return !view->refreshPending(); }))
      return ::testing::AssertionFailure() << "the 3-D view of shot \"" << name.toStdString() << "\" never drew";
  topLevel.update();
  deliverPostedEvents();

  QScreen* screen = topLevel.windowHandle() ? topLevel.windowHandle()->screen() : QGuiApplication::primaryScreen();
  const QImage image = screen->grabWindow(topLevel.winId()).toImage();
  const QString path = acceptanceShotsFolder() + "/" + name + ".png";
  // Written before the content checks, so a shot that fails them still leaves its picture to look
  // at.
  if (!QDir().mkpath(acceptanceShotsFolder()) || !image.save(path))
    return ::testing::AssertionFailure() << "cannot write " << path.toStdString();
  // Also kept when a check below fails; a failed grab or save leaves the previous shot in place.
  lastShot_ = image;
  lastShotWindow_ = &topLevel;
  if (isUniform(image)) return ::testing::AssertionFailure() << path.toStdString() << " is one uniform colour";

  const QStringList shown = shownTexts(topLevel);
  const QStringList missing = missingTexts(shown, expectedTexts);
  if (!missing.isEmpty())
    return ::testing::AssertionFailure() << path.toStdString() << ": the window does not show \""
                                         << missing.join("\", \"").toStdString() << "\"; it shows \""
                                         << shown.filter(QRegExp("\\S")).join("\" \"").left(3000).toStdString()
                                         << "\"";
  for (const QWidget* view : viewsThatMustNotBeUniform) {
    // A null pointer in the list fails the shot, just as a hidden view does.
    if (!view || !view->isVisible())
      return ::testing::AssertionFailure() << path.toStdString() << ": a view that must show something is hidden";
    if (isUniform(areaOf(image, topLevel, *view)))
      return ::testing::AssertionFailure() << path.toStdString() << ": the view \""
                                           << view->objectName().toStdString() << "\" shows one uniform colour";
  }
  return ::testing::AssertionSuccess();
}

// Uses the widget's present position, not the one at the time of the shot, so it must not have
// moved since. It must lie inside the window last shot, as mapTo() requires. Without a shot the
// image is null.
QImage AcceptanceTest::lastShotArea(const QWidget* widget) const {
  if (lastShot_.isNull() || !widget || !lastShotWindow_) return {};
  return areaOf(lastShot_, *lastShotWindow_, *widget);
}

QAbstractButton* AcceptanceTest::button(const QString& textOrName) const {
  QAbstractButton* found = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    for (QAbstractButton* b : top->findChildren<QAbstractButton*>()) {
      if (!b->isVisible()) continue;
      // An exact text or name wins at once. A tooltip counts only for a button without text and is
      // only a fallback: an icon with the tooltip "Stop" yields to a button labelled "Stop" found
      // later, even in another window.
      if (withoutMnemonic(b->text()) == textOrName || b->objectName() == textOrName) return b;
      if (!found && b->text().isEmpty() && b->toolTip() == textOrName) found = b;
    }
  }
  return found;
}

// Searches the main window only and, unlike button(), also returns hidden or disabled actions.
QAction* AcceptanceTest::action(const QString& textOrName) const {
  for (QAction* a : window_->findChildren<QAction*>())
    if (a->objectName() == textOrName || withoutMnemonic(a->text()) == textOrName) return a;
  return nullptr;
}

QTreeWidgetItem* AcceptanceTest::treeItem(const QString& text) const {
  for (QTreeWidget* tree : window_->findChildren<QTreeWidget*>()) {
    if (!tree->isVisible()) continue;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
      if ((*it)->text(0) == text) return *it;
  }
  return nullptr;
}

void AcceptanceTest::clickButton(const QString& textOrName) {
  QAbstractButton* b = button(textOrName);
  ASSERT_NE(b, nullptr) << "no visible button \"" << textOrName.toStdString() << "\"";
  // click() does nothing on a disabled button, so without this check the scenario would fail
  // later, at a less telling place.
  ASSERT_TRUE(b->isEnabled()) << "the button \"" << textOrName.toStdString() << "\" is disabled";
  b->click();
  deliverPostedEvents();
}

void AcceptanceTest::selectTreeItem(const QString& text) {
  QTreeWidgetItem* item = treeItem(text);
  ASSERT_NE(item, nullptr) << "no tree item \"" << text.toStdString() << "\"";
  QTreeWidget* tree = item->treeWidget();
  tree->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect);
  deliverPostedEvents();
}

void AcceptanceTest::chooseFromContextMenu(QWidget* widget, const QString& entry, QPoint pos) {
  ASSERT_NE(widget, nullptr);
  bool chosen = false;
  QStringList offered;
  QTimer poll;
  QElapsedTimer waited;
  waited.start();
  poll.setInterval(20);
  // A menu run with exec() blocks inside sendEvent() below, so only a timer firing in the menu's
  // own event loop can reach it.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) {
      if (waited.elapsed() > 5000) poll.stop();
      return;
    }
    poll.stop();
    for (QAction* a : menu->actions()) {
      offered << withoutMnemonic(a->text());
      // The first match is taken, but the loop goes on so that a failure can list the whole menu.
      if (!chosen && withoutMnemonic(a->text()) == entry) {
        chosen = true;
        menu->setActiveAction(a);
      }
    }
    // Return triggers the active entry. Without a match the menu is closed, or its event loop
    // would never hand control back.
    if (chosen)
      QTest::keyClick(menu, Qt::Key_Return);
    else
      menu->close();
  });
  poll.start();
  QContextMenuEvent event(QContextMenuEvent::Mouse, pos, widget->mapToGlobal(pos));
  QApplication::sendEvent(widget, &event);
  // If no menu opened, the timer is still running here and could pick up a later popup.
  poll.stop();
  deliverPostedEvents();
  EXPECT_TRUE(chosen) << "no context menu entry \"" << entry.toStdString() << "\"; the menu offered \""
                      << offered.join("\", \"").toStdString() << "\"";
}

void AcceptanceTest::renameTreeItem(const QString& text, const QString& newText) {
  QTreeWidgetItem* item = treeItem(text);
  ASSERT_NE(item, nullptr) << "no tree item \"" << text.toStdString() << "\"";
  QTreeWidget* tree = item->treeWidget();
  tree->editItem(item, 0);
  QLineEdit* editor = nullptr;
  ASSERT_TRUE(waitFor([&] {
    for (QLineEdit* e : tree->findChildren<QLineEdit*>())
      if (e->isVisible()) editor = e;
    return editor != nullptr;
  })) << "the item \"" << text.toStdString() << "\" opens no editor";
  // Selecting the old name first makes the typed text replace it.
  editor->selectAll();
  QTest::keyClicks(editor, newText);
  QTest::keyClick(editor, Qt::Key_Return);
  deliverPostedEvents();
}

void AcceptanceTest::showTab(QWidget* tab) {
  ui().tabWidget->setCurrentWidget(tab);
  deliverPostedEvents();
}

void AcceptanceTest::typeInto(const QString& fieldName, const QString& text) {
  SpinBox* field = named<SpinBox>(fieldName);
  ASSERT_NE(field, nullptr) << "no visible field " << fieldName.toStdString();
  ASSERT_TRUE(field->isEnabled()) << "the field " << fieldName.toStdString() << " is disabled";
  // Qualified because the member of the same name hides the free function.
  kvr::test::typeInto(*field, text);
  deliverPostedEvents();
}

void AcceptanceTest::choose(const QString& listName, const QString& entryText) {
  QComboBox* list = named<QComboBox>(listName);
  ASSERT_NE(list, nullptr) << "no visible list " << listName.toStdString();
  // findText() matches the whole text, case included, and gives -1 when there is none; 0 is a
  // valid first entry.
  const int index = list->findText(entryText);
  ASSERT_GE(index, 0) << "the list " << listName.toStdString() << " has no entry " << entryText.toStdString();
  kvr::test::choose(*list, index);
  deliverPostedEvents();
}

}  // namespace kvr::test
