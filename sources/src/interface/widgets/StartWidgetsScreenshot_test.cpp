// Screenshots of the splash at 60 %, a list of recent projects with the open
// one marked, and the version history.

#include "interface/widgets/RecentProjectWidget.h"
#include "interface/widgets/SplashScreenWidget.h"
#include "interface/widgets/TextEditor.h"

#include <QListWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "StartWidgetsTestSupport_test.h"
#include "interface/testing/DisplayTest.h"
#include "interface/testing/Screenshot.h"

namespace {

using StartWidgetsScreenshot = kvr::test::DisplayTest;

TEST_F(StartWidgetsScreenshot, SplashAtSixtyPercent) {
  QWidget window;
  // Declared after window, so it is destroyed first and leaves its parent; in the other order
  // window would delete an object that lives on the stack.
  SplashScreenWidget splash(&window);
  splash.setup(":/icons/splashscreen.png", 1, 4, 12);
  splash.show();
  // Called once the splash is shown: it also runs the pending events, so the widget can paint
  // before the picture is taken.
  splash.setProgress(60);
  EXPECT_TRUE(kvr::test::takeScreenshot(splash, "splashScreen", {"Version 1.4.12"}));
}

TEST_F(StartWidgetsScreenshot, RecentProjectsWithTheOpenOne) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  QTemporaryDir dir;
  QListWidget list;
  list.resize(600, 420);
  // The names cover a dot inside the base name, a deep folder, an autosave copy, which is listed
  // under its folder's name as "water (autosave copy)", and a base name long enough to be cut.
  const QStringList files = {dir.filePath("foam/aluminium-foam.vexa"), dir.filePath("teeth/molar.scan.vexa"),
                             dir.filePath("a/very/deep/folder/of/projects/that/goes/on/and/on/battery-cell.vexa"),
                             dir.filePath("water/water_sphere_cone.vexa"),
                             dir.filePath("water/.autosave_2024_3_7_9_5_0.vexa"),
                             dir.filePath("water/water_sphere_cone_with_an_aluminium_rod_behind_1mm_of_aluminium.vexa")};
  for (int i = 0; i < files.size(); ++i) {
    // The entry shows the file's dates, so the file is made before setProjectFile reads it.
    ASSERT_TRUE(kvr::test::touchFile(files[i]));
    auto* entry = new RecentProjectWidget(&list);
    entry->setProjectFile(files[i]);
    // Only index 1, molar.scan, is marked as open.
    entry->setProjectOpened(i == 1);
    auto* item = new QListWidgetItem(&list);
    // A list item does not take its size from the widget set on it, so the row gets the filled
    // entry's size hint.
    item->setSizeHint(entry->sizeHint());
    list.setItemWidget(item, entry);
  }
  EXPECT_TRUE(kvr::test::takeScreenshot(
      list, "recentProjects",
      {"aluminium-foam", "molar.scan", "battery-cell", "water_sphere_cone", "water (autosave copy)", "Created:",
       "Last modified:"}));
}

TEST_F(StartWidgetsScreenshot, VersionHistory) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  TextEditor editor;
  editor.setWindowTitle("Pelorix 1.4.12 - Version history");
  editor.setMarkdown(kvr::test::versionHistoryMarkdown());
  editor.setReadOnly(true);
  EXPECT_TRUE(kvr::test::takeScreenshot(editor, "versionHistory", {"Version history", "Faster preview"}));
}

}  // namespace
