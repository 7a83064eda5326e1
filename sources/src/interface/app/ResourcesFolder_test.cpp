// Where the program looks for its resources folder.

#include "interface/app/ResourcesFolder.h"

#include "interface/testing/QtPrinters.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Layout {
  const char* name;
  QStringList folders;  // made below the temporary root
  QString expected;     // relative to the application folder "install/bin"; empty: none
};

TEST(ResourcesFolder, BesideTheProgramsFolderElseOneLevelUp) {
  const Layout layouts[] = {
      {"installed", {"install/bin", "install/resources"}, "/../resources"},
      {"build tree of a sub-folder", {"install/bin", "resources"}, "/../../resources"},
      {"both: the nearer one", {"install/bin", "install/resources", "resources"}, "/../resources"},
      {"none", {"install/bin"}, ""},
      {"a file is not a folder", {"install/bin"}, ""},
  };
  for (const Layout& layout : layouts) {
    // A new root for each layout keeps the folders of one case from being found by the next.
    QTemporaryDir root;
    for (const QString& folder : layout.folders) ASSERT_TRUE(QDir(root.path()).mkpath(folder));
    // Puts a regular file where the nearer folder would be; QDir::exists() is false for a file, so
    // the search passes over it and ends with nothing.
    if (QString(layout.name) == "a file is not a folder") {
      QFile file(root.filePath("install/resources"));
      ASSERT_TRUE(file.open(QFile::WriteOnly));
    }
    const QString bin = root.filePath("install/bin");
    // The paths are compared as text, so the expected one keeps its "..":
    // "<root>/install/bin/../resources", not "<root>/install/resources".
    const QString expected = layout.expected.isEmpty() ? QString() : bin + layout.expected;
    EXPECT_EQ(findResourcesFolder(bin), expected) << layout.name;
  }
}

}  // namespace
