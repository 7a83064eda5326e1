// Project file names, autosave names and their pruning, whether a file can be
// replaced, and the recent list in the settings.

#include "interface/shell/ProjectFiles.h"

#include "common/core/Log.h"
#include "interface/shell/ShellSettings.h"
#include "interface/testing/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// A failed ASSERT leaves only this helper: the test is marked failed but runs on. An existing file
// is emptied first.
void touch(const QString& path, const QByteArray& content = "x") {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(content);
}

// The pattern is wider than the pruning's own, without the ".vexa" at the end, so that a
// ".vexa.bak" file wrongly removed would be noticed. Folders and names with a capital A are left
// out.
QStringList autosaveFilesOf(const QString& folder) {
  QStringList names = QDir(folder).entryList({".autosave_*"}, QDir::Files | QDir::Hidden | QDir::CaseSensitive);
  names.sort();
  return names;
}

// One time with single digits and one with two digits in month, day, hour, minute and second.
TEST(ProjectFiles, AutosaveNameHasTheLocalTimeWithoutLeadingZeros) {
  EXPECT_EQ(projectfiles::autosaveFileName(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 0))),
            ".autosave_2024_3_7_9_5_0.vexa");
  EXPECT_EQ(projectfiles::autosaveFileName(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58))),
            ".autosave_1999_12_31_23_59_58.vexa");
}

TEST(ProjectFiles, ScopedClockReplacesTheCurrentTimeForItsLifetime) {
  const QDateTime fixed(QDate(2024, 3, 7), QTime(9, 5, 0));
  {
    // The lambda holds `fixed` by reference, which is fine because `fixed` outlives the scope.
    projectfiles::ScopedClock clock([&] { return fixed; });
    EXPECT_EQ(projectfiles::clock()(), fixed);
  }
  // Once the scope has ended the clock tells the current time again, which is not the fixed moment
  // of 2024.
  EXPECT_NE(projectfiles::clock()(), fixed);
}

// The comparison is exact, so capitals are refused, and only the part after the last dot of the
// file name counts.
TEST(ProjectFiles, OnlyFileNamesEndingInVexaAreProjectFiles) {
  const struct {
    const char* path;
    const char* error;
  } cases[] = {
      {"/data/scan.vexa", ""},
      {"/data/my.scans/scan.vexa", ""},
      {"scan.backup.vexa", ""},
      {"/data/scan.VEXA", "scan.VEXA: invalid extension VEXA"},
      {"/data/scan.vexa.bak", "scan.vexa.bak: invalid extension bak"},
      {"/data/scan.", "scan.: invalid extension "},
      {"/data/scan", "scan: no extension found."},
      {"/data/my.scans/scan", "scan: no extension found."},  // the folder's dot does not count
  };
  // A null QString equals an empty one, so the "" cases match the function's `return {}`.
  for (const auto& c : cases)
    EXPECT_EQ(projectfiles::projectFileNameError(c.path), QString(c.error)) << c.path;
}

TEST(ProjectFiles, PruningKeepsTheThreeNewestByTheirDates) {
  QTemporaryDir folder;
  // Four copies and the default keep of 3: exactly one goes, the one of 2023.
  const QStringList written = {".autosave_2023_12_31_23_0_0.vexa", ".autosave_2024_1_2_8_0_0.vexa",
                               ".autosave_2024_1_10_8_0_0.vexa", ".autosave_2024_2_1_8_0_0.vexa"};
  for (const QString& name : written) touch(folder.filePath(name));
  // Not autosave copies, or not of this form: never touched.
  for (const char* other : {"scan.vexa", ".autosave_2000_1_1_0_0_0.vexa.bak", ".Autosave_2000_1_1_0_0_0.vexa",
                            "autosave_2000_1_1_0_0_0.vexa"})
    touch(folder.filePath(other));

  // Made before the pruning, so that the line logged for the removed copy is caught.
  kvr::log::CaptureSink log;
  projectfiles::pruneAutosaveFiles(folder.path());

  // Alphabetically the 2024_1_10 copy would come before 2024_1_2: the numbers decide.
  EXPECT_EQ(autosaveFilesOf(folder.path()),
            (QStringList{".autosave_2000_1_1_0_0_0.vexa.bak", ".autosave_2024_1_10_8_0_0.vexa",
                         ".autosave_2024_1_2_8_0_0.vexa", ".autosave_2024_2_1_8_0_0.vexa"}));
  // Checked one by one, since autosaveFilesOf does not list these names.
  EXPECT_TRUE(QFile::exists(folder.filePath("scan.vexa")));
  EXPECT_TRUE(QFile::exists(folder.filePath(".Autosave_2000_1_1_0_0_0.vexa")));
  EXPECT_TRUE(QFile::exists(folder.filePath("autosave_2000_1_1_0_0_0.vexa")));
  EXPECT_TRUE(log.contains(folder.filePath(".autosave_2023_12_31_23_0_0.vexa").toStdString() + " successfully removed"));
}

// Covers the bound of the removal loop at and below zero: with one copy it is 1 - 3 = -2, with
// three it is 0.
TEST(ProjectFiles, ThreeOrFewerAutosaveFilesStay) {
  for (int count = 0; count <= 3; ++count) {
    QTemporaryDir folder;
    for (int i = 0; i < count; ++i) touch(folder.filePath(QString(".autosave_2024_1_%1_8_0_0.vexa").arg(i + 1)));
    projectfiles::pruneAutosaveFiles(folder.path());
    EXPECT_EQ(autosaveFilesOf(folder.path()).size(), count);
  }
}

// The copy being opened is never removed and counts among the three kept.
TEST(ProjectFiles, PruningSparesTheCopyBeingOpened) {
  // With day 1 spared, days 2 to 5 compete for two places, and 2 and 3 go. With day 5 spared, days
  // 1 to 4 compete, and 1 and 2 go. Three copies are left either way.
  const struct {
    int spared;  // day of the spared copy among days 1 to 5
    QStringList left;
  } cases[] = {
      {1, {".autosave_2024_1_1_8_0_0.vexa", ".autosave_2024_1_4_8_0_0.vexa", ".autosave_2024_1_5_8_0_0.vexa"}},
      {5, {".autosave_2024_1_3_8_0_0.vexa", ".autosave_2024_1_4_8_0_0.vexa", ".autosave_2024_1_5_8_0_0.vexa"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spared);
    QTemporaryDir folder;
    for (int i = 1; i <= 5; ++i) touch(folder.filePath(QString(".autosave_2024_1_%1_8_0_0.vexa").arg(i)));
    // The spared copy is given as a full path, while the pruning lists bare names and joins the
    // folder to them before comparing.
    projectfiles::pruneAutosaveFiles(folder.path(), 3,
                                     folder.filePath(QString(".autosave_2024_1_%1_8_0_0.vexa").arg(c.spared)));
    QStringList left = autosaveFilesOf(folder.path());
    left.sort();
    EXPECT_EQ(left, c.left);
  }
}

TEST(ProjectFiles, AFolderNamedLikeACopyIsNoCopy) {
  QTemporaryDir folder;
  // Its date is the oldest of all, but the pruning lists files only, so the folder is neither
  // counted nor removed; of the four real copies day 1 goes.
  ASSERT_TRUE(QDir(folder.path()).mkdir(".autosave_2020_1_1_0_0_0.vexa"));
  for (int i = 1; i <= 4; ++i) touch(folder.filePath(QString(".autosave_2024_1_%1_8_0_0.vexa").arg(i)));
  projectfiles::pruneAutosaveFiles(folder.path());
  EXPECT_TRUE(QDir(folder.filePath(".autosave_2020_1_1_0_0_0.vexa")).exists());
  EXPECT_FALSE(QFile::exists(folder.filePath(".autosave_2024_1_1_8_0_0.vexa")));
  EXPECT_EQ(autosaveFilesOf(folder.path()).size(), 3);
}

TEST(ProjectFiles, AFileCanBeReplacedWhenItAndItsFolderTakeWrites) {
  QTemporaryDir folder;
  touch(folder.filePath("scan.vexa"), "previous");
  EXPECT_TRUE(projectfiles::canReplaceFile(folder.filePath("scan.vexa")));
  // A file that does not exist yet passes as long as its folder takes new files.
  EXPECT_TRUE(projectfiles::canReplaceFile(folder.filePath("new.vexa")));
  // A folder standing at the target's name cannot be replaced by a file, and below, a missing
  // parent folder has no room for the temporary file.
  ASSERT_TRUE(QDir(folder.path()).mkdir("folder.vexa"));
  EXPECT_FALSE(projectfiles::canReplaceFile(folder.filePath("folder.vexa")));
  EXPECT_FALSE(projectfiles::canReplaceFile(folder.filePath("missing/scan.vexa")));

  // The check leaves nothing behind and changes nothing.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"scan.vexa"});
  // The probe opens for writing, so the content is read back to show that the old file was not
  // emptied.
  QFile file(folder.filePath("scan.vexa"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "previous");
}

TEST(ProjectFiles, AReadOnlyFileOrFolderCannotBeReplaced) {
  // Root may write whatever the mode says, so both refusals below would fail to appear.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not hold for root";
  QTemporaryDir folder;
  touch(folder.filePath("scan.vexa"));
  // Here the folder still takes new files, so the refusal comes from the file's own mode.
  ASSERT_TRUE(QFile::setPermissions(folder.filePath("scan.vexa"), QFile::ReadOwner));
  EXPECT_FALSE(projectfiles::canReplaceFile(folder.filePath("scan.vexa")));
  ASSERT_TRUE(QDir(folder.path()).mkdir("locked"));
  // Without write permission the folder can be entered but takes no new file, though scan.vexa
  // does not exist in it.
  ASSERT_TRUE(QFile::setPermissions(folder.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner));
  EXPECT_FALSE(projectfiles::canReplaceFile(folder.filePath("locked/scan.vexa")));
  // Write permission is given back before the temporary folder is cleaned up.
  QFile::setPermissions(folder.filePath("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(ProjectFiles, RecentListRoundTripsThroughTheSettingsArray) {
  // Starts from empty settings, so that a list stored earlier cannot meet the first check.
  shellSettings().clear();
  EXPECT_TRUE(projectfiles::recentProjects().isEmpty());
  projectfiles::setRecentProjects({"/a/one.vexa", "/b/two.vexa", "/c/three.vexa"});
  // Shorter than the list before it and in another order: the third entry must vanish, not linger
  // behind the new size.
  projectfiles::setRecentProjects({"/b/two.vexa", "/a/one.vexa"});
  EXPECT_EQ(projectfiles::recentProjects(), (QStringList{"/b/two.vexa", "/a/one.vexa"}));

  // The stored form other versions read: "RecentlyOpened/<i>/FileName" and the size.
  QSettings settings = shellSettings();
  EXPECT_EQ(settings.value("RecentlyOpened/size").toInt(), 2);
  // QSettings numbers stored elements from 1, so index 0 of the list is found under 1.
  EXPECT_EQ(settings.value("RecentlyOpened/1/FileName").toString(), "/b/two.vexa");
  EXPECT_FALSE(settings.contains("RecentlyOpened/3/FileName"));
}

}  // namespace
