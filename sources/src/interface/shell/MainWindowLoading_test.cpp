// Loading a project into the main window off the GUI thread, behind the
// loading dialog: the World changes only when the load succeeds; errors are
// shown, a cancel is silent, and thread and dialog never outlive the call.

#include "interface/shell/ProjectWindowTestSupport_test.h"

#include "common/core/Log.h"
#include "common/mesh/MeshManager.h"
#include "interface/shell/LoadingDialog.h"
#include "interface/testing/FakeDialogs.h"
#include "interface/testing/ModalAction.h"
#include "interface/testing/QtPrinters.h"
#include "interface/workers/LoadWorldWorker.h"
#include "world/WorldFile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using dialogs::Kind;
using kvr::test::FakeDialogs;

constexpr double kWindowD0 = 0.77;  // the window's World before a load
constexpr double kFileD0 = 0.42;    // the project file's

// Each test writes its project to the one selected path and then calls load(), which reads the
// file afresh, so content can be replaced between loads without selecting it again.
class Loading : public kvr::test::MainWindowTest {
protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // Returning from the base SetUp does not end this one, so a skip has to be checked before the
    // window is made.
    if (IsSkipped()) return;
    window = makeWindow();
    folder = projects.path() + "/scan";
    file = folder + "/scan.vexa";
    ASSERT_TRUE(QDir().mkpath(folder + "/data"));
    writeProject(QJsonDocument(projectObject()).toJson());
    ASSERT_TRUE(MainWindowProbe::selectProjectFile(*window, file));
    // The mesh manager is shared by the whole process: it is pointed at this project's data folder
    // here and emptied in TearDown, so that no test inherits these paths.
    MeshManager::getInstance().reset((folder + "/data").toStdString(), (resources.path() + "/meshes").toStdString());
    // Set last, after the project file is selected, so that the value the tests compare against is
    // the one in place when the load starts.
    world().d0 = kWindowD0;
  }
  void TearDown() override {
    MeshManager::getInstance().reset({}, {});
    window.reset();
    MainWindowTest::TearDown();
  }

  // A set-up whose spectrum the window's 20 elements can compute.
  QJsonObject projectObject(const char* meshKey = nullptr) const {
    return kvr::test::computableProject(resources.path(), folder, kFileD0, meshKey ? meshKey : "");
  }
  // The file is closed when `out` goes out of scope, so the bytes are on disk before a following
  // load() opens it.
  void writeProject(const QByteArray& bytes) const {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
  }

  World& world() { return MainWindowProbe::world(*window); }
  bool load() { return MainWindowProbe::loadProjectFile(*window); }
  // The load ended with the window as it was before.
  void expectWorldUntouched() {
    EXPECT_DOUBLE_EQ(world().d0, kWindowD0);
    EXPECT_FALSE(world().projectLoaded);
  }
  // The loading dialog is created with the window as its parent, so one that outlived the call
  // would be found among the window's children.
  void expectNoLoadingDialogLeft() { EXPECT_TRUE(window->findChildren<LoadingDialog*>().isEmpty()); }

  QTemporaryDir projects;
  QString folder, file;
  std::unique_ptr<MainWindow> window;
};

TEST_F(Loading, TheHashDoesNotChangeTheOutcome) {
  QJsonObject withHash = projectObject();
  withHash["hash"] = projectHash(withHash);
  QJsonObject wrongHash = projectObject();
  wrongHash["hash"] = QString(64, '0');
  for (const QJsonObject& object : {withHash, projectObject(), wrongHash}) {
    writeProject(QJsonDocument(object).toJson());
    // The round before left 0.42 and projectLoaded set; without this reset a load that changed
    // nothing would still pass.
    world().d0 = kWindowD0;
    world().projectLoaded = false;
    FakeDialogs fake;
    // The dialog is answered with a fixed result, not by the end of the thread. loadProjectFile()
    // then keeps processing events until the thread has finished, so the World is already assigned
    // when load() returns.
    fake.answerDialog(QDialog::Accepted, "LoadingDialog");
    ASSERT_TRUE(load());
    EXPECT_DOUBLE_EQ(world().d0, kFileD0);
    EXPECT_TRUE(world().projectLoaded);
    EXPECT_EQ(world().projectDirectory, folder.toStdString());
    EXPECT_EQ(world().resourcesDirectory, resources.path().toStdString());
    EXPECT_EQ(fake.asked(Kind::MessageBox).size(), 0u);
    expectNoLoadingDialogLeft();
  }
}

TEST_F(Loading, FailuresAreShownAndLeaveTheWorld) {
  const struct {
    QByteArray content;
    QString text;  // what the box's text starts with
  } cases[] = {
      {"", "The file is empty."},
      {"{\"d0\": 0.42, \"d1\":", file + " is not a valid project file"},
      {QByteArray("\x00\x01\x02\xff", 4), file + " is not a valid project file"},
      {"[1, 2]", file + " does not hold a project object"},
      // The mesh's path once, and what can be done while the project does not open.
      {QJsonDocument(projectObject("missing.stl")).toJson(),
       "Can't open mesh file " + QDir(folder).filePath("data/missing.stl") +
           ": there is no such file. Put an STL file of the mesh there, then open the project again."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content.left(20).toStdString());
    writeProject(c.content);
    kvr::log::CaptureSink log;
    FakeDialogs fake;
    fake.answerDialog(QDialog::Accepted, "LoadingDialog").answerMessageBox(QMessageBox::Ok, "Loading error");
    EXPECT_FALSE(load());
    // Fatal on a mismatch, because the next line indexes the first request.
    ASSERT_EQ(fake.asked(Kind::MessageBox).size(), 1u);
    const dialogs::MessageBoxRequest box = fake.asked(Kind::MessageBox)[0].messageBox;
    EXPECT_TRUE(box.text.startsWith(c.text)) << box.text.toStdString();
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.parent, window.get());
    EXPECT_TRUE(log.contains("Project loading error: " + box.text.toStdString()));
    // d0 is not set again between the cases: each failure has to leave 0.77 for the next one.
    expectWorldUntouched();
    expectNoLoadingDialogLeft();
  }
}

// Holds the worker at a checkpoint until the test has pressed Cancel.
class HeldAt {
public:
  // The hook runs on the thread that reaches the checkpoint and notes that thread at every
  // checkpoint, not only at the one held. The wait for go_ has a time limit, so a test that fails
  // to let the worker go does not hang for ever.
  explicit HeldAt(loadworld::Checkpoint point)
      : hook_([this, point](loadworld::Checkpoint reached) {
          thread_ = QThread::currentThread();
          if (reached != point) return;
          arrived_.release();
          go_.tryAcquire(1, kvr::test::kPatientMs);
        }) {}

  // The act of the loading dialog: waits for the worker to arrive, clicks Cancel, lets it go.
  void cancelWhenArrived(QDialog& dialog) {
    // A missed arrival is recorded without returning, so the click and the release still happen
    // and the load can end.
    if (!arrived_.tryAcquire(1, kvr::test::kPatientMs)) ADD_FAILURE() << "the worker never reached the checkpoint";
    // The click comes before the release: cancel is connected directly, so the worker's flag is
    // set while the worker is still held. Released first, it could finish the load before seeing
    // the cancel.
    dialog.findChild<QPushButton*>()->click();
    go_.release();
  }
  void letGo() { go_.release(); }
  bool arrived(int timeoutMs) { return arrived_.tryAcquire(1, timeoutMs); }
  // A QPointer turns null when its object is deleted, which lets a test see after load() that the
  // thread is gone.
  const QPointer<QThread>& thread() const { return thread_; }

private:
  QSemaphore arrived_, go_;
  QPointer<QThread> thread_;
  // Declared last, so it is built after the semaphores and the pointer its callback uses, and
  // destroyed before them.
  loadworld::ScopedCheckpointHook hook_;
};

TEST_F(Loading, CancelAtEitherPointEndsSilentlyWithTheWorldAsItWas) {
  for (loadworld::Checkpoint point : {loadworld::FileRead, loadworld::SpectrumComputed}) {
    SCOPED_TRACE(point);
    // A new holder for each round, so no permit left in a semaphore carries over to the next
    // checkpoint.
    HeldAt held(point);
    FakeDialogs fake;
    fake.answerDialog([&](QDialog& dialog) { held.cancelWhenArrived(dialog); }, "LoadingDialog");
    EXPECT_FALSE(load());
    EXPECT_EQ(fake.asked(Kind::MessageBox).size(), 0u);
    expectWorldUntouched();
    expectNoLoadingDialogLeft();
    EXPECT_TRUE(held.thread().isNull()) << "the loading thread is released";
  }
}

TEST_F(Loading, EscapeAndCloseDoNotEndALoadInProgress) {
  // Qt's own handlers make the dialog run as a real modal one, which Escape and close can reach; a
  // faked answer would bypass both.
  dialogs::ScopedHandlers qt(dialogs::qtHandlers());
  HeldAt held(loadworld::FileRead);
  bool stayedOpen = false;
  // Registered before load(), which blocks in the dialog until the thread ends.
  kvr::test::actOnNextModal([&](QWidget& modal) {
    if (!held.arrived(20000)) ADD_FAILURE() << "the worker never reached the checkpoint";
    QTest::keyClick(&modal, Qt::Key_Escape);
    modal.close();
    // Lets events posted by the key press and the close take effect before visibility is checked.
    QCoreApplication::processEvents();
    // Noted while the worker is still held, since the dialog no longer exists once load() has
    // returned.
    stayedOpen = modal.isVisible() && qobject_cast<LoadingDialog*>(&modal);
    held.letGo();
  });
  // Success also shows that neither Escape nor close was passed on as a cancel, which would have
  // made load() return false.
  EXPECT_TRUE(load());
  EXPECT_TRUE(stayedOpen);
  EXPECT_DOUBLE_EQ(world().d0, kFileD0);
  expectNoLoadingDialogLeft();
  EXPECT_TRUE(held.thread().isNull());
}

}  // namespace
