// The catalogue entries shipped in the resources folder: every file must load,
// use only keys the records know, and hold plausible values.

#include "CatalogueFiles.h"
#include "CatalogueFolders.h"
#include "DataBase.h"

#include "common/core/Log.h"
#include "common/testsupport/TempDir.h"

#include <QStandardPaths>

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace fs = boost::filesystem;

namespace {

// Taken from the source tree, so the tests check the files as they are kept there.
const fs::path kShipped = fs::path(PELORIX_SOURCE_DIR) / "tools" / "resources" / "catalogues";

// Every key of the file, nested objects included, comes back unchanged when
// the record is read and written: a misspelt key would be lost.
void expectKeysSurvive(const QJsonObject& file, const QJsonObject& written, const std::string& where) {
  // The loop runs over the keys of the file, not those of the record, so keys that the record adds
  // on writing are accepted. Nested objects are descended into so that a message names the full
  // path; any other value, arrays included, is compared whole.
  for (auto it = file.begin(); it != file.end(); ++it) {
    ASSERT_TRUE(written.contains(it.key())) << where << ": unknown key " << it.key().toStdString();
    if (it.value().isObject()) {
      expectKeysSurvive(it.value().toObject(), written[it.key()].toObject(), where + "/" + it.key().toStdString());
    } else {
      EXPECT_EQ(it.value(), written[it.key()]) << where << ": " << it.key().toStdString();
    }
  }
}

// Reads each file into a fresh record and writes it back to a new object, so that only what the
// record understood can reach the comparison. A failed ASSERT leaves this function only: the
// remaining files of the folder are skipped, but the caller goes on to the next kind.
template <class T>
void expectFilesRoundTrip(const char* folder) {
  const auto files = catalogue::listJsonFiles(kShipped / folder);
  EXPECT_GE(files.size(), 4u) << folder;
  for (const fs::path& file : files) {
    QJsonObject object;
    ASSERT_TRUE(catalogue::readJsonObject(file, object)) << file;
    T record;
    record.read(object);
    QJsonObject written;
    record.write(written);
    expectKeysSurvive(object, written, file.filename().string());
    // DataBase builds a record's path as its name plus ".json", and the shipped files follow the
    // same rule.
    EXPECT_EQ(record.name + ".json", file.filename().string());
    EXPECT_TRUE(catalogue::isSafeFileName(record.name)) << record.name;
  }
}

TEST(BuiltInCatalogues, EveryFileReadsWithKnownKeys) {
  expectFilesRoundTrip<Detector>(catalogue::kDetectorsFolder);
  expectFilesRoundTrip<Lens>(catalogue::kLensesFolder);
  expectFilesRoundTrip<Scintillator>(catalogue::kScintillatorsFolder);
  expectFilesRoundTrip<Screen>(catalogue::kCamerasFolder);
}

void expectPlausible(const Screen& s) {
  EXPECT_TRUE(s.pixelSize_X > 1e-6 && s.pixelSize_X < 1e-3) << s.name;
  EXPECT_EQ(s.pixelSize_X, s.pixelSize_Y) << s.name;
  // The largest count that the bits can hold: 16 bits give 65536 - 1 = 65535. Powers of two are
  // exact in a double, so plain equality works.
  EXPECT_EQ(s.maxCount, std::pow(2.0, s.encodingBits) - 1.0) << s.name;
  EXPECT_TRUE(s.quantumEfficiency > 0.0 && s.quantumEfficiency <= 1.0) << s.name;
  EXPECT_TRUE(s.effectivePixelSurface > 0.0 && s.effectivePixelSurface <= 1.0) << s.name;
  EXPECT_TRUE(s.countsPerElectron > 0.0) << s.name;
}

void expectPlausible(const Detector& d) {
  EXPECT_TRUE(d.thickness > 1e-6 && d.thickness < 2e-3) << d.name;
  // A numerical aperture is n sin θ, so the collection angle inside the scintillator has sine NA /
  // n, which must stay below 1: NA 0.4 with n 1.8 gives 0.22.
  EXPECT_TRUE(d.lens.numericalAperture < d.scintillator.refractiveIndex) << d.name;
  EXPECT_TRUE(d.scintillator.density > 1000.0 && d.scintillator.gain > 0.0) << d.name;
  EXPECT_EQ(d.mtf.data.size(), 500u) << d.name;
  expectPlausible(d.screen);
}

// Reloads the four databases before each test. They are singletons that outlive the fixture, but
// load() clears them first, so no entry carries over from one test to the next. The user folder is
// a temporary one, which keeps the tests off the real per-user files.
class ShippedCatalogues : public ::testing::Test {
protected:
  void SetUp() override { catalogue::loadCatalogues(kShipped, user.path()); }
  kvr::test::TempDir user;
};

TEST_F(ShippedCatalogues, DetectorsAreConsistentWithTheirPieces) {
  const auto& detectors = DataBase<Detector>::getInstance();
  ASSERT_TRUE(detectors.hasElement("Default"));
  EXPECT_FALSE(detectors.isUserElement("Default"));
  // Passing false asks for the built-in entries, which are the shipped ones.
  for (const std::string& name : detectors.getElementNames(false)) {
    const Detector& d = detectors.getElement(name);
    expectPlausible(d);
    // A detector's pieces are catalogue entries of their own, with equal values.
    EXPECT_EQ(d.scintillator, DataBase<Scintillator>::getInstance().getElement(d.scintillator.name)) << name;
    // getElement throws for an unknown name, so a piece with no entry of its own fails the test
    // just as one with different values does.
    EXPECT_EQ(d.lens, DataBase<Lens>::getInstance().getElement(d.lens.name)) << name;
    EXPECT_EQ(d.screen, DataBase<Screen>::getInstance().getElement(d.screen.name)) << name;
  }
  for (const std::string& name : DataBase<Screen>::getInstance().getElementNames(false)) {
    expectPlausible(DataBase<Screen>::getInstance().getElement(name));
  }
  for (const std::string& name : DataBase<Lens>::getInstance().getElementNames(false)) {
    const Lens& lens = DataBase<Lens>::getInstance().getElement(name);
    // An Fnumber of zero is left out of the comparison; the others must agree with getFnumber() up
    // to rounding.
    if (lens.Fnumber != 0.0) {
      EXPECT_TRUE(std::abs(lens.getFnumber() - lens.Fnumber) < 1e-12) << name;
    }
  }
}

TEST_F(ShippedCatalogues, UserFoldersAreCreatedPerKind) {
  for (const char* kind : {catalogue::kDetectorsFolder, catalogue::kLensesFolder, catalogue::kScintillatorsFolder,
                           catalogue::kCamerasFolder}) {
    // Nothing in the test creates these folders: load() does so for each kind when its user folder
    // does not exist.
    EXPECT_TRUE(fs::is_directory(user.path() / kind)) << kind;
  }
}

TEST(CatalogueFolders, PerUserFolderIsTheApplicationDataFolder) {
  // Qt builds this path from the organisation and application names, so the last two components
  // are checked against them.
  const fs::path folder = catalogue::userResourcesFolder();
  EXPECT_EQ(folder.filename(), "Pelorix");
  EXPECT_EQ(folder.parent_path().filename(), "Kelvara");
  // Tests run in Qt's test mode, away from the user's own folders.
  EXPECT_NE(folder.string().find(".qttest"), std::string::npos) << folder;
}

}  // namespace
