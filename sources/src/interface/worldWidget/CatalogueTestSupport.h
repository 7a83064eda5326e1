#pragma once
// What the tests of the detector-chain pages share: the sensor, lens,
// detector and scintillator catalogues loaded from the build's resources folder, with user
// folders of their own in the test's temporary folder, and the reading of a
// catalogue list as the user sees it.

#include <QComboBox>
#include <QPushButton>
#include <QIcon>
#include <QString>
#include <QStringList>

#include <boost/filesystem/path.hpp>

#include <string>

#include "common/testsupport/TempDir.h"
#include "interface/testing/DisplayTest.h"
#include "interface/worldWidget/EditorTestSupport.h"
#include "world/records/DataBase.h"

namespace kvr::test {

// Loads the sensor, lens, detector and scintillator catalogues from the build's resources
// folder, with their user folders below userRoot.
void loadTestCatalogues(const boost::filesystem::path& userRoot);

class CataloguePageTest : public EditorPageTest {
protected:
  CataloguePageTest();

  // The user folder of a catalogue: "cameras", "lenses", "detectors" or "scintillators".
  boost::filesystem::path userFolder(const char* kind) const;
  // Adds a user entry as the program does (its file is written).
  template <class T>
  void addUserEntry(const T& record) {
    ASSERT_TRUE(DataBase<T>::getInstance().addElement(record)) << record.name;
  }
  // The files of the user folder, by file name.
  QStringList userFiles(const char* kind) const;
  // A usable name whose entry cannot be saved, also by root: a folder
  // stands where its file would be written in the user folder.
  std::string unsavableName(const char* kind, const std::string& name) const;
  // What a failed save of such a name says after the entry's name: why.
  static constexpr const char* kUnsavable = "\nIts file cannot be written: Is a directory.";
  // Every file below the test's temporary folder, by path relative to it.
  QStringList filesBelowTestFolder() const;
  // Over stored radiographs, the removal button clicked, its question "Warning"
  // answered Yes and the question about the radiographs that follows
  // declined: nothing else is asked, the radiographs stay and the bus hears
  // nothing.
  void removeDeclined(QPushButton& remove);

  TempDir users;
};

// Screenshots of the catalogue pages: in the program's style, with the
// catalogues loaded and a World to show.
class CatalogueScreenshotTest : public DisplayTest {
protected:
  void SetUp() override;

  TempDir users;
  World world;
};

// "name" for a built-in entry, "name (user)" for a user entry and
// "name (custom)" for the custom entry, told apart by their icons.
QStringList entriesAsShown(const QComboBox& list);

// Entries whose icon is that one.
bool hasIcon(const QComboBox& list, int index, const QString& iconPath);

// The title of the name question of the sensor and lens pages.
inline const QString kChooseName = "Choose name";

}  // namespace kvr::test
