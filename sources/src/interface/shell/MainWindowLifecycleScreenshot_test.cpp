// Pictures of the boxes of the project lifecycle over the window, in the
// program's own style: the wait for running work at close, the question to
// save a modified project and the question before opening an autosave file.

#include "interface/shell/ProjectWindowTestSupport_test.h"

#include "interface/bus/WorldAccessor.h"
#include "interface/shell/ProjectFiles.h"
#include "interface/testing/ModalAction.h"
#include "interface/testing/Screenshot.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using kvr::test::FakeDialogs;

class LifecycleScreenshot : public kvr::test::ProjectWindowTest {
protected:
  void SetUp() override {
    ProjectWindowTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(kvr::test::useProgramStyleSheet());
    openProject(file);
    ASSERT_TRUE(world().projectLoaded);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  // Qt's own box, pictured and then answered with the button.
  void pictureNextBox(const QString& name, const QStringList& texts, QMessageBox::StandardButton answer) {
    kvr::test::actOnNextModal([=](QWidget& widget) {
      auto* box = qobject_cast<QMessageBox*>(&widget);
      ASSERT_NE(box, nullptr);
      EXPECT_TRUE(kvr::test::takeScreenshot(*box, name, texts));
      box->button(answer)->click();
    });
  }
};

TEST_F(LifecycleScreenshot, WaitingBoxAtClose) {
  setRunning(true);
  FakeDialogs fake;
  fake.answerDialog(
      [this](QDialog& box) {
        EXPECT_TRUE(kvr::test::takeScreenshot(box, "closingWaitBox", {"Closing project, please wait.", "Close anyway"}));
        // And as the user sees it, over the window. The window draws through
        // OpenGL with an alpha channel (the 3-D view's format), and the test
        // server without a compositing manager leaves such a window out of
        // the root window's picture: a grab of the whole screen shows black
        // where the window is, though the window shows (the program run on
        // its own and grabbed whole shows it). The window and the box are
        // grabbed by their own ids and laid one over the other instead.
        QScreen& screen = *QGuiApplication::primaryScreen();
        QPixmap picture = screen.grabWindow(window->winId());
        const QPixmap boxPicture = screen.grabWindow(box.winId());
        EXPECT_FALSE(kvr::test::isUniform(picture.toImage())) << "the window's own picture";
        {
          QPainter painter(&picture);
          painter.drawPixmap(box.geometry().topLeft() - window->geometry().topLeft(), boxPicture);
        }
        EXPECT_FALSE(kvr::test::isUniform(picture.toImage()));
        EXPECT_TRUE(picture.save(kvr::test::screenshotPath("closingWaitBoxOverWindow")));
        for (QAbstractButton* button : static_cast<QMessageBox&>(box).buttons()) button->click();
      },
      "closingWaitBox");
  EXPECT_TRUE(window->closeProject());
  setRunning(false);
}

TEST_F(LifecycleScreenshot, SaveQuestionAtClose) {
  world().d0 = 0.9;
  WorldAccessor::change(world(), [](World& w) { w.NdrawnPhotons += 1; });
  const dialogs::ScopedHandlers qt(dialogs::qtHandlers());
  pictureNextBox("saveQuestion", {"The simulation was modified.", "Do you want to save your changes?", "Save", "Cancel"},
                 QMessageBox::Cancel);
  EXPECT_FALSE(window->closeProject());
}

TEST_F(LifecycleScreenshot, AutosaveQuestionBeforeOpening) {
  const QString autosave = folder + "/" + projectfiles::autosaveFileName(QDateTime(QDate(2024, 3, 7), QTime(9, 0)));
  writeProject(autosave, 0.66);
  const dialogs::ScopedHandlers qt(dialogs::qtHandlers());
  pictureNextBox("autosaveQuestion", {"is a backup file. Do you want to load this autosave?", "Yes", "No"},
                 QMessageBox::No);
  window->openProjectFile(autosave);
  EXPECT_DOUBLE_EQ(world().d0, 0.42);
}

}  // namespace
