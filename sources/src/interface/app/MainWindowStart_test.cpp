// A main window that cannot load its data ends the start in order: a fatal
// record, an error box naming the file and the problem, and no window.

#include "interface/app/MainWindowStart.h"

#include "common/core/Log.h"
#include "common/core/ThreadCount.h"
#include "interface/shell/MainWindowTestSupport.h"
#include "interface/shell/ProjectWindowTestSupport_test.h"
#include "interface/testing/FakeDialogs.h"
#include "interface/testing/QtPrinters.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using kvr::test::MainWindowTest;

bool anyMainWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (qobject_cast<MainWindow*>(widget)) return true;
  return false;
}

TEST_F(MainWindowTest, StartBuildsTheWindowWithoutAsking) {
  const std::unique_ptr<MainWindow> window = createMainWindow(resources.path());
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->isVisible());
}

// Advice on memory (a run's or a reconstruction's refusal) names the window's
// own field for the thread count, found where it names it, not the console's
// option.
TEST_F(MainWindowTest, MemoryAdviceNamesTheWindowsThreadSetting) {
  const std::unique_ptr<MainWindow> window = createMainWindow(resources.path());
  ASSERT_NE(window, nullptr);
  const std::string setting = threadCountSetting();
  EXPECT_EQ(setting, "Settings > Advanced Settings > Number of threads");
  QStringList menus;
  for (const QAction* action : window->findChildren<QAction*>()) menus << action->text();
  EXPECT_TRUE(menus.contains("Advanced Settings")) << menus.join(", ").toStdString();
  EXPECT_EQ(setting.find("Nthreads"), std::string::npos);
}

// A project named on the command line loads over the window on screen: a
// long load never leaves the user without a window, and its dialog is seen.
TEST_F(MainWindowTest, TheWindowIsOnScreenBeforeTheProjectOfTheCommandLineLoads) {
  const std::unique_ptr<MainWindow> window = createMainWindow(resources.path());
  ASSERT_NE(window, nullptr);
  QTemporaryDir folder;
  const QString project = folder.path() + "/scan.vexa";
  QFile file(project);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QJsonDocument(kvr::test::computableProject(resources.path(), folder.path(), 0.42, "")).toJson());
  file.close();
  bool windowShownWhileLoading = false;
  QString loadingText;
  kvr::test::FakeDialogs dialogs;
  dialogs.answerDialog(
      [&](QDialog& loading) {
        windowShownWhileLoading = window->isVisible() && loading.parentWidget() == window.get();
        for (const QLabel* label : loading.findChildren<QLabel*>()) loadingText += label->text();
      },
      "LoadingDialog");
  showWindowAndOpenProject(*window, project);
  ASSERT_TRUE(QTest::qWaitFor([&] { return MainWindowProbe::world(*window).projectLoaded; }, kvr::test::kPatientMs));
  EXPECT_TRUE(windowShownWhileLoading);
  EXPECT_TRUE(loadingText.contains("scan.vexa")) << loadingText.toStdString();
  window->close();
}

TEST_F(MainWindowTest, StartWithMissingElementDataReportsTheFileAndBuildsNoWindow) {
  resources.removeFile("elements/XCOMCrossSections");
  const std::string missing = resources.path().toStdString() + "/elements/XCOMCrossSections/1.bin";
  kvr::test::FakeDialogs dialogs;
  dialogs.answerMessageBox(QMessageBox::Ok, "Pelorix cannot start");
  kvr::log::CaptureSink log;

  EXPECT_EQ(createMainWindow(resources.path()), nullptr);
  EXPECT_FALSE(anyMainWindow());
  ASSERT_EQ(dialogs.asked().size(), 1u);
  const dialogs::MessageBoxRequest& box = dialogs.asked().front().messageBox;
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_EQ(box.parent, nullptr);
  EXPECT_EQ(box.text, QString::fromStdString("The simulation data could not be loaded:\nCan't find " + missing));
  bool fatal = false;
  for (const auto& record : log.records())
    fatal |= record.severity == kvr::log::Severity::fatal && record.message.find(missing) != std::string::npos;
  EXPECT_TRUE(fatal) << "no fatal record naming " << missing;
}

TEST_F(MainWindowTest, StartWithDamagedElementDataNamesTheProblem) {
  resources.writeFile("elements/density", "0.0899\n");
  kvr::test::FakeDialogs dialogs;
  dialogs.answerMessageBox(QMessageBox::Ok, "Pelorix cannot start");
  EXPECT_EQ(createMainWindow(resources.path()), nullptr);
  ASSERT_EQ(dialogs.asked().size(), 1u);
  EXPECT_TRUE(dialogs.asked().front().messageBox.text.contains(resources.path() + "/elements/density holds 1 numbers"))
      << dialogs.asked().front().messageBox.text.toStdString();
}

}  // namespace
