/*
 * Loads the four detector-chain catalogues from the built-in resources and a user folder, and
 * turns what a test must check, files on disk or entries in a combo box, into plain string lists.
 * The catalogues are singletons shared by the whole process, so both fixtures load them anew, with
 * a temporary user folder of their own, before the test body runs. A failed save is provoked on
 * disk, and list entries are told apart by the pixels of their icons.
 */
#include "interface/worldWidget/CatalogueTestSupport.h"

#include <QImage>
#include <QMessageBox>

#include <boost/filesystem/operations.hpp>

#include "interface/testing/Screenshot.h"
#include "world/records/CatalogueFolders.h"

namespace fs = boost::filesystem;

namespace kvr::test {

namespace {

const fs::path kBuiltIn = fs::path(PELORIX_RESOURCES_DIR);

// QIcon has no equality operator, so icons are compared by their drawn pixels at one fixed size.
QImage drawn(const QIcon& icon) { return icon.pixmap(16, 16).toImage(); }

}  // namespace

void loadTestCatalogues(const fs::path& userRoot) {
  using namespace catalogue;
  // ADD_FAILURE records the missing folder and goes on, which also works when a constructor makes
  // the call.
  for (const char* kind : {kCamerasFolder, kLensesFolder, kDetectorsFolder, kScintillatorsFolder})
    if (!fs::is_directory(kBuiltIn / kind)) ADD_FAILURE() << "no built-in catalogue " << (kBuiltIn / kind);
  DataBase<Screen>::getInstance().load(kBuiltIn / kCamerasFolder, userRoot / kCamerasFolder);
  DataBase<Lens>::getInstance().load(kBuiltIn / kLensesFolder, userRoot / kLensesFolder);
  DataBase<Detector>::getInstance().load(kBuiltIn / kDetectorsFolder, userRoot / kDetectorsFolder);
  DataBase<Scintillator>::getInstance().load(kBuiltIn / kScintillatorsFolder, userRoot / kScintillatorsFolder);
}

CataloguePageTest::CataloguePageTest() { loadTestCatalogues(users.path()); }

void CataloguePageTest::removeDeclined(QPushButton& remove) {
  writeStoredRadiographs();
  // Both answers are queued before the click, which returns only after the two modal boxes are
  // closed.
  dialogs.answerMessageBox(QMessageBox::Yes, "Warning");
  dialogs.answerMessageBox(QMessageBox::Cancel, kProjectionsGuardTitle);
  remove.click();
  EXPECT_EQ(dialogs.askedTitles(), QStringList({"Warning", kProjectionsGuardTitle}));
  EXPECT_TRUE(world.hasProjectionFiles());
  EXPECT_TRUE(bus.emitted().isEmpty()) << bus.emitted().join(", ").toStdString();
}

void CatalogueScreenshotTest::SetUp() {
  DisplayTest::SetUp();
  // A skip in the base SetUp returns from that function alone, so it has to be checked here.
  if (IsSkipped()) return;
  ASSERT_TRUE(useProgramStyleSheet());
  loadTestCatalogues(users.path());
}

fs::path CataloguePageTest::userFolder(const char* kind) const { return users.path() / kind; }

QStringList CataloguePageTest::userFiles(const char* kind) const {
  QStringList names;
  for (fs::directory_iterator it(userFolder(kind)), end; it != end; ++it)
    names << QString::fromStdString(it->path().filename().string());
  // The directory iterator gives no particular order.
  names.sort();
  return names;
}

std::string CataloguePageTest::unsavableName(const char* kind, const std::string& name) const {
  fs::create_directories(userFolder(kind) / (name + ".json"));
  return name;
}

QStringList CataloguePageTest::filesBelowTestFolder() const {
  QStringList paths;
  // Folders are left out, so one made by unsavableName is listed by userFiles but not here.
  for (fs::recursive_directory_iterator it(dir.path()), end; it != end; ++it)
    if (fs::is_regular_file(it->path()))
      paths << QString::fromStdString(fs::relative(it->path(), dir.path()).generic_string());
  paths.sort();
  return paths;
}

bool hasIcon(const QComboBox& list, int index, const QString& iconPath) {
  return drawn(list.itemIcon(index)) == drawn(QIcon(iconPath));
}

QStringList entriesAsShown(const QComboBox& list) {
  QStringList entries;
  for (int i = 0; i < list.count(); ++i) {
    QString entry = list.itemText(i);
    // A lock icon adds nothing; an icon that is none of the three is marked, so a comparison with
    // expected names fails.
    if (hasIcon(list, i, ":/commonDark/user.svg"))
      entry += " (user)";
    else if (hasIcon(list, i, ":/commonDark/custom.svg"))
      entry += " (custom)";
    else if (!hasIcon(list, i, ":/commonDark/lock.svg"))
      entry += " (no icon)";
    entries << entry;
  }
  return entries;
}

}  // namespace kvr::test
