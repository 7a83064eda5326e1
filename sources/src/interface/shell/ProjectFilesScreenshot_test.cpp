// Pictures of the start page with recent projects, the new-project dialog and
// the loading dialog, in the program's own style sheet.

#include "interface/shell/MainWindowTestSupport.h"

#include "interface/shell/LoadingDialog.h"
#include "interface/shell/NewProjectWindow.h"
#include "interface/shell/ProjectFiles.h"
#include "interface/testing/Screenshot.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

using ProjectFilesScreenshot = kvr::test::MainWindowTest;

// At the size the window first starts at: a dotted name, an autosave copy
// (named after its project) and a name too long for its room.
TEST_F(ProjectFilesScreenshot, StartPageWithRecentProjectsOneOpenAndAnAutosaveCopy) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  QTemporaryDir projects;
  QStringList files;
  for (const char* name : {"foam/aluminium-foam.vexa", "teeth/molar.scan.vexa", "cells/battery-cell.vexa",
                           "cells/.autosave_2024_3_7_9_5_0.vexa",
                           "water/water_sphere_cone_with_an_aluminium_rod_behind_1mm_of_aluminium_and_a_copper_filter.vexa"}) {
    files << projects.filePath(name);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(files.back()).path()));
    QFile file(files.back());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  projectfiles::setRecentProjects(files);
  const auto window = makeWindow();
  MainWindowProbe::ui(*window).projectSelectionTab->updateRecentProjects(files[1]);
  EXPECT_TRUE(kvr::test::takeScreenshot(*window, "startPageRecentProjects",
                                        {"New project", "Open project", "Startup manual", "Video tutorial", "Examples",
                                         "Recent projects", "aluminium-foam", "molar.scan", "battery-cell",
                                         "cells (autosave copy)", "water_sphere_cone"}));
}

TEST_F(ProjectFilesScreenshot, NewProjectDialog) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  NewProjectWindow dialog(nullptr, "New project");
  dialog.findChild<QLineEdit*>()->setText("aluminium-foam");
  EXPECT_TRUE(kvr::test::takeScreenshot(dialog, "newProjectDialog", {"Name: ", "aluminium-foam", "Ok", "Cancel"}));
  // Save as starts from the project's own name.
  NewProjectWindow saveAs(nullptr, "Save project as", "aluminium-foam");
  EXPECT_TRUE(kvr::test::takeScreenshot(saveAs, "saveAsDialog", {"Name: ", "aluminium-foam", "Ok", "Cancel"}));
}

TEST_F(ProjectFilesScreenshot, LoadingDialog) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  LoadingDialog dialog("Loading project scan.vexa", nullptr);
  dialog.setStep("Reading the project file and its meshes...");
  EXPECT_TRUE(kvr::test::takeScreenshot(dialog, "loadingDialog",
                                        {"Loading project scan.vexa", "Reading the project file and its meshes...",
                                         "Cancel"}));
}

}  // namespace
