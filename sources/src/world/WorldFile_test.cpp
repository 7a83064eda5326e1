/*
 * Exercises the project file from both ends: a World is saved to disk, its JSON is often edited by
 * hand, and another World reads it back, after which the tests compare values, hash status,
 * recorded faults, conversions and log lines. The fixture gives a test its own temporary folder
 * with one project file in it, and the table-driven suites derive from that fixture. An edit
 * leaves the saved hash stale, so tests either remove it, expect a mismatch or ignore the status.
 * Further tests break the save itself and check that the earlier file survives, and the last two
 * cover path and hash helpers without the fixture.
 */
#include "World.h"
#include "WorldFile.h"
#include "ProjectJsonEdits_test.h"

#include "common/core/Log.h"
#include "common/core/UserFiles.h"
#include "common/image/LinkAtTemporary_test.h"
#include "common/testsupport/MessageOf.h"
#include "common/mesh/MeshManager.h"
#include "world/elements/PeriodicTable.h"
#include "common/testsupport/TempDir.h"
#include "common/testsupport/FileSizeLimit.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <set>

namespace fs = boost::filesystem;
using kvr::test::TempDir;

namespace {

// Test fixture whose helpers all work on the same "p.vexa" in a temporary folder of the test's
// own. A second save or write therefore replaces what the first one left, and a World read
// afterwards sees only the latest content.
class ProjectFile : public ::testing::Test {
protected:
  TempDir dir;
  std::string project() const { return dir.path().string(); }
  std::string file() const { return dir.file("p.vexa"); }

  // The project folder has to be set before a save or a read, because output folders are stored
  // relative to it and made absolute against it again. The resources folder stays empty.
  World freshWorld() const {
    World w;
    w.setPaths("", project());
    return w;
  }
  // Goes through the real save and then parses the bytes with Qt, so the object holds what the
  // program writes, hash included. The file also stays on disk, and creating the project's "data"
  // folder is a side effect of the save.
  QJsonObject savedObject(const World& w) const {
    w.saveProjectFile(file());
    QFile f(QString::fromStdString(file()));
    f.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(f.readAll()).object();
  }
  // Bypasses World's writer: no hash is computed and no limit is checked, so a file can be made
  // that the program itself would refuse to save. Truncating matters because the new content may
  // be shorter than the old.
  void writeObject(const QJsonObject& o) const {
    QFile f(QString::fromStdString(file()));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(QJsonDocument(o).toJson());
  }
  // The status alone does not tell everything: after the call, `readFaults` and `conversions` of
  // `w` hold what the reader replaced. Both are emptied at the start of a read that gets as far as
  // the values, so the same World can be read into again.
  ReadStatus readBack(World& w) const { return w.readProjectFile(file()); }
};

TEST_F(ProjectFile, SaveAndReadBackIsValidAndEqual) {
  World w = freshWorld();
  w.d0 = 0.25;
  w.n = 17;
  w.angleRange = 180;
  w.previewAngle = 12.5f;
  w.rotationAxis = 12.5f;
  w.volumePos_x = -3.5f;
  w.Nparticles = 3000000000LL;  // beyond 32 bits
  w.NdrawnPhotons = 5000000000LL;
  w.seed = 4000000000u;          // beyond the signed range
  // One folder inside the project and one outside it cover both ways of storing: the first is
  // saved as "projections" and made absolute again on reading, the second is saved and read
  // unchanged.
  w.projectionsDirectory = project() + "/projections";
  w.reconstructionDirectory = "/elsewhere/rec";
  w.filters.push_back(Filter());
  w.detector.lens.magnification = 4;
  w.detector.scintillator.formula = "Gd2O2S";
  const QJsonObject saved = savedObject(w);
  EXPECT_EQ(saved["projectionsDirectory"].toString(), QString("projections"));
  EXPECT_EQ(saved["reconstructionDirectory"].toString(), QString("/elsewhere/rec"));
  // A SHA-256 digest has 32 bytes, which gives 64 hexadecimal characters.
  EXPECT_EQ(saved["hash"].toString().size(), 64);

  World r = freshWorld();
  kvr::log::CaptureSink capture;
  EXPECT_EQ(readBack(r), HashValid);
  EXPECT_FALSE(capture.contains(" hash"));  // a file as the program saved it goes without a word
  EXPECT_EQ(r.d0, 0.25);
  EXPECT_EQ(r.n, 17);
  EXPECT_EQ(r.angleRange, 180);
  EXPECT_EQ(r.previewAngle, 12.5f);
  EXPECT_EQ(r.rotationAxis, 12.5f);
  EXPECT_EQ(r.volumePos_x, -3.5f);
  EXPECT_EQ(r.Nparticles, 3000000000LL);
  EXPECT_EQ(r.NdrawnPhotons, 5000000000LL);
  EXPECT_EQ(r.seed, 4000000000u);
  EXPECT_EQ(r.projectionsDirectory, project() + "/projections");
  EXPECT_EQ(r.reconstructionDirectory, "/elsewhere/rec");
  ASSERT_EQ(r.filters.size(), 1u);
  EXPECT_EQ(r.detector.lens.magnification, 4);
  EXPECT_EQ(r.detector.scintillator.formula, "Gd2O2S");
  EXPECT_EQ(r.detector.mtf, w.detector.mtf);
}

TEST_F(ProjectFile, HandEditsAndCorrectionsShowInTheHash) {
  QJsonObject o = savedObject(freshWorld());
  // Only the value changes and the old hash stays. The reader writes the set-up again with d0 =
  // 0.7 and hashes that, so the digests differ, yet the edited value is kept and the read does not
  // fail.
  o["d0"] = 0.7;
  writeObject(o);
  World r = freshWorld();
  kvr::log::CaptureSink edited;
  EXPECT_EQ(readBack(r), HashDiffers);
  EXPECT_EQ(r.d0, 0.7);
  EXPECT_TRUE(edited.contains("The project file " + file() + " does not match its hash: "));

  o = savedObject(freshWorld());
  // The digest is compared as text, case included, and the program writes it in lowercase. The
  // same digest in capitals therefore counts as a different one.
  o["hash"] = o["hash"].toString().toUpper();
  writeObject(o);
  EXPECT_EQ(readBack(r), HashDiffers);

  // A missing hash is a status of its own, not a mismatch, and gets another message in the log.
  o.remove("hash");
  writeObject(o);
  kvr::log::CaptureSink capture;
  EXPECT_EQ(readBack(r), NoHash);
  EXPECT_TRUE(capture.contains("The project file " + file() +
                               " has no hash: it was written by hand or by another program; it is read as it stands."));
}

// One row of the table below: a key of the project object, the value stored under it, and what the
// World must hold after the read.
struct MemberCase {
  const char* key;
  QJsonValue value;  // undefined: the key is removed
  std::function<bool(const World&)> check;
};

class ProjectMembers : public ProjectFile, public ::testing::WithParamInterface<MemberCase> {};

// The rest of the file is a sound saved set-up, so the outcome depends on the one key that is
// changed or removed. The status is not looked at, since the hash has been taken out.
TEST_P(ProjectMembers, AreReadByTheirRule) {
  QJsonObject o = savedObject(freshWorld());
  o.remove("hash");
  if (GetParam().value.isUndefined()) o.remove(GetParam().key);
  else o[GetParam().key] = GetParam().value;
  writeObject(o);
  World r = freshWorld();
  // 90 differs from the 360 that replaces a stored angle range of 0 or less, so the case with the
  // missing key can tell "kept" from "replaced".
  r.angleRange = 90;  // kept when the key is missing
  readBack(r);
  EXPECT_TRUE(GetParam().check(r)) << GetParam().key;
}

// Undefined is not the same as a default QJsonValue, which is null: null is a stored value of the
// wrong type, while undefined stands for a key that is not there.
const QJsonValue kMissing(QJsonValue::Undefined);

// The rules differ from key to key. "components" drops the fraction towards zero (4.7 gives 4,
// -4.7 gives -4) and becomes 0 for 1e12 or a text, whereas a fractional particle count becomes 0
// outright. An image count that ends below 1 gets its replacement, 100 for n and 40 for the two
// others; Nrefs staying at 30 shows that correcting Ndarks leaves its neighbour alone.
INSTANTIATE_TEST_SUITE_P(
    Table, ProjectMembers,
    ::testing::Values(
        MemberCase{"angleRange", 0.0, [](const World& w) { return w.angleRange == 360; }},
        MemberCase{"angleRange", -5.0, [](const World& w) { return w.angleRange == 360; }},
        MemberCase{"angleRange", kMissing, [](const World& w) { return w.angleRange == 90; }},
        MemberCase{"n", 0, [](const World& w) { return w.n == 100; }},
        MemberCase{"n", 2.5, [](const World& w) { return w.n == 100; }},
        MemberCase{"Nrefs", -5, [](const World& w) { return w.Nrefs == 40; }},
        MemberCase{"Ndarks", 0, [](const World& w) { return w.Ndarks == 40 && w.Nrefs == 30; }},
        MemberCase{"autoPreview", kMissing, [](const World& w) { return !w.autoPreview; }},
        MemberCase{"autoGeomConfig", kMissing, [](const World& w) { return !w.autoGeomConfig; }},
        MemberCase{"d1", kMissing, [](const World& w) { return w.d1 == 0; }},
        MemberCase{"deltaOverBeta", kMissing, [](const World& w) { return w.deltaOverBeta == 0; }},
        MemberCase{"componentsStrategy", kMissing, [](const World& w) { return w.componentsStrategy.empty(); }},
        MemberCase{"components", 4.7, [](const World& w) { return w.components == 4; }},
        MemberCase{"components", "4", [](const World& w) { return w.components == 0; }},
        MemberCase{"components", -4.7, [](const World& w) { return w.components == -4; }},
        MemberCase{"components", 1e12, [](const World& w) { return w.components == 0; }},
        MemberCase{"monteCarlo.seed", 34537, [](const World& w) { return w.seed == 34537u; }},
        MemberCase{"monteCarlo.Nparticles", 2.5, [](const World& w) { return w.Nparticles == 0; }},
        MemberCase{"disablePhaseContrast", true, [](const World& w) { return !w.disablePhaseSim; }}));

// Stored values the reader replaces: the replacement stands as the file
// format has it, and a value that is not what it should be is recorded under
// its key, with the stored value, so that a run can refuse it.
struct StoredFaultCase {
  // Becomes part of the test's name in GoogleTest, so it must be unique in the table and made of
  // letters, digits or underscores only.
  const char* name;
  // Serves twice: as the key to overwrite in the file and as the key under which the fault must be
  // found in `readFaults`.
  const char* key;
  QJsonValue value;
  const char* fault;  // the fault's message; empty: none
};

class StoredFaults : public ProjectFile, public ::testing::WithParamInterface<StoredFaultCase> {};

// Exactly one fault is expected, stored under the key and logged with the prefix for project
// files. The repeat at the end stores 7, which is whole and in range for the counts and the
// detector sides alike, and reads into the same World to show that faults do not pile up from one
// read to the next.
TEST_P(StoredFaults, AreRecordedUnderTheirKey) {
  QJsonObject o = savedObject(freshWorld());
  o.remove("hash");
  o[GetParam().key] = GetParam().value;
  writeObject(o);
  World r = freshWorld();
  kvr::log::CaptureSink capture;
  readBack(r);
  const std::string fault = GetParam().fault;
  if (fault.empty()) {
    // The streamed message is evaluated only when the check fails, that is when the map has an
    // entry, so begin() is not dereferenced on an empty map.
    EXPECT_TRUE(r.readFaults.empty()) << r.readFaults.begin()->second;
    return;
  }
  ASSERT_EQ(r.readFaults.size(), 1u);
  EXPECT_EQ(r.readFaults.at(GetParam().key), fault);
  EXPECT_TRUE(capture.contains("In the project file, " + fault));
  // Said once, with the key's own range: not also as a conversion of the
  // stored value to any whole number.
  EXPECT_FALSE(capture.contains("is expected; read as")) << fault;
  // A second read of a sound file forgets the fault.
  o[GetParam().key] = 7;
  writeObject(o);
  readBack(r);
  EXPECT_TRUE(r.readFaults.empty());
}

// The lower bound depends on the key: 1 for n and the detector sides, 0 for Nrefs and Ndarks. The
// last two rows sit on the ends of the allowed range, 2147483647 and 0, and expect no fault. A 0
// for Ndarks is still replaced by 40, but with a warning instead of a fault.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredFaults,
    ::testing::Values(
        StoredFaultCase{"noProjection", "n", 0, "n = 0: a number of images must be a whole number from 1 to 2147483647."},
        StoredFaultCase{"halfProjection", "n", 2.5, "n = 2.5: a number of images must be a whole number from 1 to "
                                                    "2147483647."},
        StoredFaultCase{"aTrillionProjections", "n", 1e12, "n = 1e+12: a number of images must be a whole number "
                                                           "from 1 to 2147483647."},
        StoredFaultCase{"textCount", "Nrefs", "4", "Nrefs = \"4\": a number of images must be a whole number from 0 "
                                                  "to 2147483647."},
        StoredFaultCase{"negativeDarks", "Ndarks", -5, "Ndarks = -5: a number of images must be a whole number from 0 "
                                                      "to 2147483647."},
        StoredFaultCase{"widthBeyondInt32", "width", 1e20,
                        "width = 1e+20: a detector side must be a whole number of pixels from 1 to 2147483647."},
        StoredFaultCase{"textHeight", "height", "abc",
                        "height = \"abc\": a detector side must be a whole number of pixels from 1 to 2147483647."},
        StoredFaultCase{"noWidth", "width", 0, "width = 0: a detector side must be a whole number of pixels from 1 to "
                                               "2147483647."},
        StoredFaultCase{"halfAPixel", "height", 0.5, "height = 0.5: a detector side must be a whole number of pixels "
                                                     "from 1 to 2147483647."},
        StoredFaultCase{"largestCount", "Nrefs", 2147483647, ""},
        StoredFaultCase{"noDark", "Ndarks", 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Values of the wrong JSON type: each is read as the older versions read it,
// and noted once, naming its key, the type it takes and the value as written.
struct WrongTypeCase {
  // Used as the suffix of the test's name, with the same limits as in the table of faults.
  const char* name;
  // Edits the saved object in place before it is written, so a row can reach a value nested at any
  // depth.
  std::function<void(QJsonObject&)> store;
  // The full path of the value as the reader reports it, with the index for a list element, such
  // as filters[0].length.
  const char* key;
  std::string message;
  // Checks the value the reader fell back to, since a warning alone would not show what the World
  // now holds.
  std::function<bool(const World&)> readAs;
};

// The first component's body, edited in place.
std::function<void(QJsonObject&)> firstBody(std::function<void(QJsonObject&)> edit) {
  // The edit is captured by copy because the returned function is kept in the test table and runs
  // long after this call has ended.
  return [edit](QJsonObject& o) { editFirstBody(o, edit); };
}

class WrongTypes : public ProjectFile, public ::testing::WithParamInterface<WrongTypeCase> {};

// The set-up needs one filter and one body, or the rows that edit filters[0] and
// sampleComponents[0] would have nothing to change. Saving `w` again at the end puts back the
// unedited file, and reading it into the same World must leave no conversion behind.
TEST_P(WrongTypes, AreReadAsBeforeWithAWarningNamingTheKey) {
  World w = freshWorld();
  w.filters.push_back(Filter());
  SampleComponent body;
  body.name = "Box";
  w.sampleComponents.push_back(body);
  QJsonObject o = savedObject(w);
  o.remove("hash");
  GetParam().store(o);
  writeObject(o);
  World r = freshWorld();
  kvr::log::CaptureSink capture;
  readBack(r);
  ASSERT_EQ(r.conversions.size(), 1u) << r.conversions.begin()->first;
  ASSERT_EQ(r.conversions.count(GetParam().key), 1u) << r.conversions.begin()->first;
  EXPECT_EQ(r.conversions.at(GetParam().key).message(GetParam().key), GetParam().message);
  EXPECT_TRUE(capture.contains(std::string("In the project file, ") + GetParam().message));
  EXPECT_TRUE(GetParam().readAs(r));
  // The next read of a sound file forgets them.
  w.saveProjectFile(file());
  readBack(r);
  EXPECT_TRUE(r.conversions.empty());
}

// The two huge values check that a quoted value is shortened. For the text, 59 letters are kept at
// the start and 39 at the end, which with the two quotation marks makes 60 and 40 characters
// around the dots. Its ten million characters stand on a single line, which still fits the 16 MB a
// line of a project file may have; a longer one would be refused before any value is read.
INSTANTIATE_TEST_SUITE_P(
    Table, WrongTypes,
    ::testing::Values(
        WrongTypeCase{"textForANumber", [](QJsonObject& o) { o["d0"] = "1"; }, "d0",
                      "d0 = \"1\": a number is expected; read as 0.", [](const World& w) { return w.d0 == 0; }},
        WrongTypeCase{"listForANumber", [](QJsonObject& o) { o["d1"] = QJsonArray(); }, "d1",
                      "d1 = []: a number is expected; read as 0.", [](const World& w) { return w.d1 == 0; }},
        // A table or a file pasted where a number belongs: quoted by its start, never written out whole.
        WrongTypeCase{"millionNumbersForANumber",
                      [](QJsonObject& o) {
                        // Written out whole, the numbers 0 to 999999 with their commas would take
                        // about 6.9 million characters, far too much for a log line.
                        QJsonArray numbers;
                        for (int i = 0; i < 1000000; ++i) numbers.append(i);
                        o["d1"] = numbers;
                      },
                      "d1",
                      "d1 = [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,33,"
                      "34...]: a number is expected; read as 0.",
                      [](const World& w) { return w.d1 == 0; }},
        WrongTypeCase{"megabytesOfTextForANumber", [](QJsonObject& o) { o["d0"] = QString(10000000, 'Q'); }, "d0",
                      "d0 = \"" + std::string(59, 'Q') + "..." + std::string(39, 'Q') +
                          "\": a number is expected; read as 0.",
                      [](const World& w) { return w.d0 == 0; }},
        WrongTypeCase{"textForABool", [](QJsonObject& o) { o["disableNoise"] = "yes"; }, "disableNoise",
                      "disableNoise = \"yes\": true or false is expected; read as false.",
                      [](const World& w) { return !w.disableNoise; }},
        WrongTypeCase{"fractionForAWholeNumber", [](QJsonObject& o) { o["accumulation"] = 2.5; }, "accumulation",
                      "accumulation = 2.5: a whole number from -2147483648 to 2147483647 is expected; read as 0.",
                      [](const World& w) { return w.accumulation == 0; }},
        WrongTypeCase{"nullForAText", [](QJsonObject& o) { o["componentsStrategy"] = QJsonValue(); },
                      "componentsStrategy", "componentsStrategy = null: a text in double quotes is expected; read as \"\".",
                      [](const World& w) { return w.componentsStrategy.empty(); }},
        WrongTypeCase{"numberForAnObject", [](QJsonObject& o) { o["screen"] = 5; }, "screen",
                      "screen = 5: an object in braces is expected; read as {}.",
                      [](const World& w) { return w.detector.screen == Screen(); }},
        WrongTypeCase{"objectForAList", [](QJsonObject& o) { o["sampleComponents"] = QJsonObject{{"a", 1}}; },
                      "sampleComponents", "sampleComponents = {\"a\":1}: a list in brackets is expected; read as [].",
                      [](const World& w) { return w.sampleComponents.empty(); }},
        WrongTypeCase{"textInAFilter",
                      [](QJsonObject& o) {
                        // Qt's toArray() and toObject() return copies, so the changed filter has
                        // to be put back into the array and the array back into the object.
                        // Without both steps the file would be written unedited.
                        QJsonArray filters = o["filters"].toArray();
                        QJsonObject filter = filters[0].toObject();
                        filter["length"] = "x";
                        filters[0] = filter;
                        o["filters"] = filters;
                      },
                      "filters[0].length", "filters[0].length = \"x\": a number is expected; read as 0.",
                      [](const World& w) { return w.filters.size() == 1 && w.filters[0].length == 0; }},
        WrongTypeCase{"boolInTheCamera",
                      [](QJsonObject& o) {
                        // As with the filter, this is a copy and must be stored again after the
                        // change.
                        QJsonObject screen = o["screen"].toObject();
                        screen["maxCount"] = true;
                        o["screen"] = screen;
                      },
                      "screen.maxCount", "screen.maxCount = true: a number is expected; read as 0.",
                      [](const World& w) { return w.detector.screen.maxCount == 0; }},
        WrongTypeCase{"numberForTheScaleOfABody", firstBody([](QJsonObject& body) { body["scale"] = 0.01; }),
                      "sampleComponents[0].objectSample.scale",
                      "sampleComponents[0].objectSample.scale = 0.01: a list of three numbers is expected; read as "
                      "the value it had.",
                      [](const World& w) {
                        // "The value it had" is the default scale here, because the body is newly
                        // made when the reader meets the wrong type. The other rows fall back to
                        // zero, false or an empty value instead.
                        return w.sampleComponents.at(0).objectSample.scale == glm::dvec3(ObjectSample::defaultScale);
                      }},
        WrongTypeCase{"textForTheDensityOfABody", firstBody([](QJsonObject& body) { body["density"] = "1000"; }),
                      "sampleComponents[0].objectSample.density",
                      "sampleComponents[0].objectSample.density = \"1000\": a number is expected; read as 0.",
                      [](const World& w) { return w.sampleComponents.at(0).objectSample.density == 0; }}),
    [](const auto& info) { return std::string(info.param.name); });

// What the program writes reads back without a conversion: a set-up with
// every kind of record, and each bundled example as shipped and once saved.
TEST_F(ProjectFile, WhatTheProgramWritesNeedsNoConversion) {
  World w = freshWorld();
  w.filters.push_back(Filter());
  SampleComponent body;
  body.name = "Box";
  body.sampleSubComponents.push_back(SampleSubComponent());
  w.sampleComponents.push_back(body);
  w.saveProjectFile(file());
  World r = freshWorld();
  readBack(r);
  EXPECT_TRUE(r.conversions.empty()) << r.conversions.begin()->first;

  // The periodic table is a shared instance that another test in the same process may have loaded
  // already, so it is loaded only when needed.
  if (!PeriodicTable::getInstance(false).isLoaded()) PeriodicTable::getInstance(false).load(PELORIX_RESOURCES_DIR);
  const fs::path examples = fs::path(PELORIX_RESOURCES_DIR) / "examples";
  int read = 0;
  // Expects one folder for an example, with its project file directly inside. Iterating over a
  // path that is not a folder throws, so a loose file placed beside the example folders would end
  // this test.
  for (const fs::directory_entry& folder : fs::directory_iterator(examples)) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.path())) {
      if (entry.path().extension() != ".vexa") continue;
      // A copy, with the data folder of its project.
      const fs::path copy = dir.path() / folder.path().filename();
      fs::create_directories(copy / "data");
      if (fs::exists(folder.path() / "data"))
        for (const fs::directory_entry& file : fs::directory_iterator(folder.path() / "data"))
          if (fs::is_regular_file(file.path())) fs::copy_file(file.path(), copy / "data" / file.path().filename());
      // Reading a body opens its mesh files through this shared manager, so it must point at the
      // copied data folder and the bundled meshes before the project is read.
      MeshManager::getInstance().reset(copy / "data", examples.parent_path() / "meshes");
      World example;
      // The project folder is the copy although the file is read from where it was shipped. The
      // save below, with the data folder it makes sure of, therefore touches only the temporary
      // folder.
      example.setPaths(PELORIX_RESOURCES_DIR, copy.string());
      example.readProjectFile(entry.path().string());
      EXPECT_TRUE(example.conversions.empty()) << entry.path() << ": " << example.conversions.begin()->first;
      const std::string saved = (copy / "saved.vexa").string();
      example.saveProjectFile(saved);
      World again;
      again.setPaths(PELORIX_RESOURCES_DIR, copy.string());
      again.readProjectFile(saved);
      EXPECT_TRUE(again.conversions.empty()) << saved << ": " << again.conversions.begin()->first;
      ++read;
    }
  }
  // Without this count the test would pass without checking anything if no example were found.
  EXPECT_GT(read, 0);
}

TEST_F(ProjectFile, AStoredZeroSeriesIsReplacedWithAWarning) {
  QJsonObject o = savedObject(freshWorld());
  o.remove("hash");
  // For the dark images 0 lies in the accepted range, so no fault is recorded; the value is
  // nevertheless replaced, and the warning is what tells the user.
  o["Ndarks"] = 0;
  writeObject(o);
  World r = freshWorld();
  kvr::log::CaptureSink capture;
  readBack(r);
  EXPECT_EQ(r.Ndarks, 40);
  EXPECT_TRUE(
      capture.contains("In the project file, Ndarks = 0 is read as 40: a series of the file is never left out"));
}

// A body whose stored density the reader turns into 0 would vanish from the images.
TEST_F(ProjectFile, AStoredNegativeDensityIsAFaultOfItsBody) {
  World w = freshWorld();
  SampleComponent box;
  box.name = "Box";
  SampleSubComponent hole;
  // The name matters here: the fault's key is "objectSample.density" followed by the body's name,
  // which gives "objectSample.densityBox#1" below.
  hole.name = "Box#1";
  box.sampleSubComponents.push_back(hole);
  w.sampleComponents.push_back(box);
  QJsonObject o = savedObject(w);
  o.remove("hash");
  // Four levels are taken apart, changed and put back from the inside out, as what Qt hands out at
  // each level is a copy. The bad density goes into the sub-component and not its parent, to show
  // that nested bodies are checked too.
  QJsonArray components = o["sampleComponents"].toArray();
  QJsonObject component = components[0].toObject();
  QJsonArray subs = component["sampleSubComponents"].toArray();
  QJsonObject sub = subs[0].toObject();
  QJsonObject body = sub["objectSample"].toObject();
  body["density"] = -2700;
  sub["objectSample"] = body;
  subs[0] = sub;
  component["sampleSubComponents"] = subs;
  components[0] = component;
  o["sampleComponents"] = components;
  writeObject(o);
  World r = freshWorld();
  readBack(r);
  EXPECT_EQ(r.sampleComponents.at(0).sampleSubComponents.at(0).objectSample.getDensity(), 0.0);
  ASSERT_EQ(r.readFaults.size(), 1u);
  EXPECT_EQ(r.readFaults.at("objectSample.densityBox#1"),
            "Object Box#1: density = -2700 kg/m3 in the project file: a density must be a finite number, 0 or more.");
}

struct CountCase {
  std::int64_t particles;
  std::int64_t drawn;
};

class LargeCounts : public ProjectFile, public ::testing::WithParamInterface<CountCase> {};

// Qt writes integers beyond 2^53 as doubles: what the file holds exactly must
// come back, and the largest count must not turn into 0.
TEST_P(LargeCounts, SurviveASaveAndAReload) {
  // The seed is given its largest value as well, 4294967295, which does not fit a signed 32-bit
  // integer. A valid hash shows that writing the set-up again after the read gives the same form,
  // not merely similar numbers.
  World w = freshWorld();
  w.projectionsDirectory = project() + "/projections";
  w.reconstructionDirectory = project() + "/rec";
  w.Nparticles = GetParam().particles;
  w.NdrawnPhotons = GetParam().drawn;
  w.seed = std::numeric_limits<std::uint32_t>::max();
  w.saveProjectFile(file());
  World r = freshWorld();
  EXPECT_EQ(readBack(r), HashValid);
  EXPECT_EQ(r.Nparticles, GetParam().particles);
  EXPECT_EQ(r.NdrawnPhotons, GetParam().drawn);
  EXPECT_EQ(r.seed, std::numeric_limits<std::uint32_t>::max());
}

// 10^17, the powers of two and the smallest int64 are all exact as doubles, so they must return
// unchanged. The largest int64, 2^63 - 1, is not: the nearest double is 2^63, one past the range,
// and it still has to come back as the largest value.
INSTANTIATE_TEST_SUITE_P(Counts, LargeCounts,
                         ::testing::Values(CountCase{100000000000000000LL, 1LL << 60},
                                           CountCase{std::numeric_limits<std::int64_t>::max(), -(1LL << 62)},
                                           CountCase{(1LL << 53), std::numeric_limits<std::int64_t>::min()}));

// Bodies under "objects" get their name from the number of components read so far, so with no
// others they become Component_0 and Component_1. The hash is stale after the edit, and the status
// is left unchecked for that reason.
TEST_F(ProjectFile, LegacyObjectsBecomeNumberedComponentsAfterTheOthers) {
  const QJsonObject body{{"density", 1000.0}};
  QJsonObject o = savedObject(freshWorld());
  o["objects"] = QJsonArray{body, body};
  writeObject(o);
  World r = freshWorld();
  readBack(r);
  ASSERT_EQ(r.sampleComponents.size(), 2u);
  EXPECT_EQ(r.sampleComponents[0].name, "Component_0");
  EXPECT_EQ(r.sampleComponents[1].name, "Component_1");
  EXPECT_EQ(r.sampleComponents[1].sampleComponentType, 2);
  EXPECT_EQ(r.sampleComponents[1].objectSample.density, 1000.0);

  // With one stored component the count is already 1 when the first old body is named, so the
  // numbering starts at Component_1 and Component_0 does not occur.
  o["sampleComponents"] = QJsonArray{QJsonObject{{"name", "Box"}, {"objectSample", body}}};
  writeObject(o);
  readBack(r);
  ASSERT_EQ(r.sampleComponents.size(), 3u);
  EXPECT_EQ(r.sampleComponents[0].name, "Box");
  EXPECT_EQ(r.sampleComponents[1].name, "Component_1");
  EXPECT_EQ(r.sampleComponents[2].name, "Component_2");
}

TEST_F(ProjectFile, MissingMeshEndsTheReadAfterTheComponentsBeforeIt) {
  // Both mesh folders lie in the temporary folder, where no mesh was put, so opening
  // "absent_mesh.stl" is bound to fail.
  MeshManager::getInstance().reset(dir.path() / "data", dir.path() / "builtin");
  const QJsonObject good{{"name", "Good"}, {"objectSample", QJsonObject{}}};
  const QJsonObject bad{{"name", "Bad"},
                        {"objectSample", QJsonObject{{"filenames", QJsonArray{"absent_mesh.stl"}}}}};
  QJsonObject o = savedObject(freshWorld());
  o["sampleComponents"] = QJsonArray{good, bad};
  writeObject(o);
  World r = freshWorld();
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);  // where the stacks go
  kvr::log::CaptureSink capture;
  EXPECT_THROW(readBack(r), std::runtime_error);
  // Reported once, by its thrower, however many layers it passes.
  int reports = 0, stacks = 0;
  for (const auto& record : capture.records()) {
    // rfind with position 0 can match only at the start of the message, which makes it a "starts
    // with" test. Stack records are counted apart, so that a stack quoting the error text is not
    // taken for a second report.
    const bool stack = record.message.rfind("Associated stack : ", 0) == 0;
    reports += !stack && record.message.find("Can't open mesh file ") != std::string::npos;
    stacks += stack;
  }
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(stacks, 1);
  // A component joins the sample only once its own read has finished, so the one that throws
  // leaves nothing behind while those before it remain. A caller that catches the exception holds
  // a partly read World.
  ASSERT_EQ(r.sampleComponents.size(), 1u);
  EXPECT_EQ(r.sampleComponents[0].name, "Good");
  // The manager is shared by the whole process, so it must not keep pointing into a temporary
  // folder that goes away with this test.
  MeshManager::getInstance().reset(fs::path(), fs::path());
}

TEST_F(ProjectFile, VolumeGroupIsReadOnlyWithItsFirstKey) {
  World w = freshWorld();
  w.voxelSize_x = 0.5f;
  QJsonObject o = savedObject(w);
  // The file still holds the voxel size 0.5, but without "volumeSize_x" the group is skipped; 1.0
  // instead of 0.5 shows that the stored value was not taken.
  o.remove("volumeSize_x");
  writeObject(o);
  World r = freshWorld();
  readBack(r);
  EXPECT_EQ(r.voxelSize_x, 1.0f);
}

TEST_F(ProjectFile, LegacyDisablePhaseContrastLosesToTheNewKey) {
  QJsonObject o = savedObject(freshWorld());
  // The old key has the opposite sense: alone, true would be read as disablePhaseSim = false. Both
  // keys are set to true so that only the new key's rule can give the expected true.
  o["disablePhaseContrast"] = true;
  o["disablePhaseSim"] = true;
  writeObject(o);
  World r = freshWorld();
  readBack(r);
  EXPECT_TRUE(r.disablePhaseSim);
}

TEST_F(ProjectFile, CorruptFilesAreRefusedAndNeverOpenAsAnEmptySetUp) {
  // An empty file, a truncated object, binary bytes and a valid JSON list: the first three fail in
  // the parser, the last parses but is not an object. The binary case gives its length explicitly.
  for (const std::string& bytes : {std::string(""), std::string("{\"d0\": 0.4,"), std::string("\x01\x02\xff", 3),
                                  std::string("[1, 2]")}) {
    kvr::test::writeFile(file(), bytes);
    World r = freshWorld();
    // A marker value: the file is parsed and checked before any member is assigned, so a refused
    // file must leave the World as it was.
    r.d0 = 0.123;
    EXPECT_THROW(readBack(r), std::invalid_argument) << bytes;
    EXPECT_EQ(r.d0, 0.123);
  }
  World r = freshWorld();
  kvr::log::CaptureSink capture;
  // A file that cannot be opened is reported by the status and a log line, not by an exception as
  // for corrupt content. Callers have to handle both ways.
  EXPECT_EQ(r.readProjectFile(dir.file("missing.vexa")), FileNotOpened);
  EXPECT_TRUE(capture.contains("Cannot open the project file " + dir.file("missing.vexa") +
                               ": No such file or directory. Give the path of a project file (.vexa)"));
}

// Whatever the system saved reads back as "hash valid": the set-ups below
// once came back as "hash differs".
TEST_F(ProjectFile, WhatWasSavedReadsBackAsValid) {
  kvr::test::writeFile(file(), "{}");
  World empty = freshWorld();
  ASSERT_EQ(readBack(empty), NoHash);
  empty.saveProjectFile(file());
  World r = freshWorld();
  EXPECT_EQ(readBack(r), HashValid);
  EXPECT_EQ(r.projectionsDirectory, "");  // never set, never made the project folder
  EXPECT_EQ(r.reconstructionDirectory, "");

  World limits = freshWorld();
  // The ends of the float range must survive the way through JSON. The largest float is itself
  // still accepted; only values beyond it are refused.
  limits.previewAngle = std::numeric_limits<float>::max();
  limits.voxelSize_x = std::numeric_limits<float>::denorm_min();
  limits.rotationAxis = -std::numeric_limits<float>::max();
  limits.saveProjectFile(file());
  EXPECT_EQ(readBack(r), HashValid);
  EXPECT_EQ(r.previewAngle, std::numeric_limits<float>::max());
  EXPECT_EQ(r.voxelSize_x, std::numeric_limits<float>::denorm_min());
}

// A curve kept in the project (an MTF table's samples): written with a
// float's digits and a line of them at a time, it reads back bit for bit, as
// "hash valid", in about the bytes of the table it came from; and a file as
// earlier versions wrote it, one indented number a line, still reads as
// "hash valid".
TEST_F(ProjectFile, AnMtfCurveReadsBackBitForBitInAboutItsTablesBytes) {
  // A fixed seed gives the same curve on repeated runs with the same standard library, so a
  // failure can be reproduced.
  std::mt19937 random(5);
  std::uniform_int_distribution<int> digits(1, 9999);
  World w = freshWorld();
  w.detector.mtf.model = MTF::Curve;
  w.detector.mtf.Fs = 0.0025;
  std::uint64_t table = 0;
  for (int i = 0; i < 300000; ++i) {
    const std::string value = "0." + std::to_string(digits(random));  // as a table holds it
    w.detector.mtf.data.push_back(std::stof(value));
    // Adds up the bytes of a table line: index, separator, value and line end. Index 12 with the
    // value 0.57 counts 2 + 1 + 4 + 1 = 8.
    table += std::to_string(i).size() + 1 + value.size() + 1;
  }
  // Values that are hard to print with few digits: the smallest and the largest float, a power of
  // ten, a sum with a rounding error, and the neighbour of 1, which a digit too few would turn
  // into 1.
  for (const float awkward : {std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(), 1e7f,
                              0.1f + 0.2f, std::nextafter(1.0f, 2.0f)})
    w.detector.mtf.data.push_back(awkward);
  w.saveProjectFile(file());
  // Allows 15 percent over the table, plus 10000 bytes for the rest of the project.
  EXPECT_LT(double(fs::file_size(file())), 1.15 * double(table) + 10000);

  World r = freshWorld();
  ASSERT_EQ(readBack(r), HashValid);
  ASSERT_EQ(r.detector.mtf.data.size(), w.detector.mtf.data.size());
  // Compares the bytes, which is stricter than comparing numbers: 0 and -0 are equal as numbers
  // but differ here. The 4 is the size of a float.
  EXPECT_EQ(std::memcmp(r.detector.mtf.data.data(), w.detector.mtf.data.data(), w.detector.mtf.data.size() * 4), 0);
  EXPECT_EQ(r.detector.mtf, w.detector.mtf);

  QJsonObject earlierForm;
  w.write(earlierForm);
  // The digest must be taken before the "hash" key is added, as the save does, because the reader
  // hashes a set-up that has no such key.
  earlierForm["hash"] = projectHash(earlierForm);
  writeObject(earlierForm);
  // Makes sure that this file really has the longer form, as otherwise the read below would prove
  // nothing. Its hash is valid all the same, since the digest covers the values and not the layout
  // of the text.
  EXPECT_GT(double(fs::file_size(file())), 2.0 * double(table)) << "one number a line, as earlier versions wrote it";
  World earlier = freshWorld();
  EXPECT_EQ(readBack(earlier), HashValid);
  EXPECT_EQ(earlier.detector.mtf, w.detector.mtf);
}

// A save that the open would refuse is refused before anything is written,
// naming what is too large; the file keeps every byte and no temporary
// stays. (A curve of a table at its own bound saves and reads back in the
// table of the readers, cmd/UserFileReaders_test.)
TEST_F(ProjectFile, ASaveTheOpenWouldRefuseIsRefusedBeforeAnythingIsWritten) {
  // The two cases are stopped at different stages: the record count before any JSON is built, the
  // line length only once the whole text exists.
  const struct {
    const char* what;
    std::function<void(World&)> make;
    std::string said;
  } cases[] = {
      {"more filters and parts than a project holds",
       [](World& w) { w.filters.resize(std::size_t(kvr::bounds::projectParts) + 1); },
       "the project holds 50001 sample parts, filters and mesh files, and a project file holds at most 50000: it "
       "could not be opened again. Nothing was written."},
      {"a line beyond a project's longest",
       [](World& w) {
         SampleComponent c;
         // The name alone fills the longest line, so its key, quotation marks and indentation push
         // the line past the bound.
         c.name = std::string(kvr::bounds::projectFile.maxLine, 'x');
         w.sampleComponents.push_back(c);
       },
       ", and a line of a project file is at most 16 MB (\"sampleComponents\" takes 16 MB of it): the sample holds 1 "
       "parts: it could not be opened again."},
  };
  // A small project is saved first, so that there are bytes on disk which the refused saves could
  // have damaged.
  World w = freshWorld();
  w.saveProjectFile(file());
  const std::string before = kvr::test::readFile(file());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World large = freshWorld();
    c.make(large);
    try {
      large.saveProjectFile(file());
      FAIL() << "saved";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
    }
    EXPECT_EQ(kvr::test::readFile(file()), before);
    // The two entries are the project file and the "data" folder made by the first save; a
    // leftover temporary file would be a third.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2) << "no temporary left";
  }
}

// A hand-made file of more parts than a project holds is refused, naming
// them, before any becomes a part of the set-up.
TEST_F(ProjectFile, AFileOfMorePartsThanAProjectHoldsIsRefusedNamingThem) {
  QJsonArray parts;
  // 50000 empty parts and one filter make 50001 records, one more than allowed, which shows that
  // parts and filters are counted together.
  for (std::uint64_t i = 0; i < kvr::bounds::projectParts; ++i) parts.append(QJsonObject());
  QJsonObject o{{"sampleComponents", parts}, {"filters", QJsonArray{QJsonObject()}}};
  writeObject(o);
  World r = freshWorld();
  try {
    readBack(r);
    FAIL() << "read";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()), file() + " is not a project file: it holds 50001 sample parts, filters and mesh "
                                              "files, and one holds at most 50000");
  }
  // The records are counted on the parsed object before its values are read, so the World has not
  // taken in a single part.
  EXPECT_TRUE(r.sampleComponents.empty());
  // Without the filter the file holds exactly 50000 records, which is still accepted: the bound is
  // inclusive.
  o.remove("filters");
  writeObject(o);
  EXPECT_EQ(readBack(r), NoHash);
  EXPECT_EQ(r.sampleComponents.size(), std::size_t(kvr::bounds::projectParts));
}

TEST_F(ProjectFile, AProjectFolderWithATrailingSeparatorKeepsItsFoldersRelative) {
  World w;
  w.setPaths("", project() + "/");
  EXPECT_EQ(w.projectDirectory, project());
  w.projectionsDirectory = project() + "/projections";
  EXPECT_EQ(savedObject(w)["projectionsDirectory"].toString(), QString("projections"));
  // The root folder consists of the separator alone and must keep it; trimming stops at one
  // character, or the path would become empty.
  World root;
  root.setPaths("", "/");
  EXPECT_EQ(root.projectDirectory, "/");
}

// A float member beyond the range of a float would turn into infinity, be
// saved as null and come back as 0: the reader refuses it, naming the key.
class OutOfRangeFloats : public ProjectFile, public ::testing::WithParamInterface<const char*> {};

TEST_P(OutOfRangeFloats, AreRefusedNamingTheKey) {
  QJsonObject o = savedObject(freshWorld());
  // 1e300 is an ordinary number in JSON and fits a double, so only the narrowing to float can
  // notice it. The stale hash plays no part, because the read throws before comparing it.
  o[GetParam()] = 1e300;
  writeObject(o);
  World r = freshWorld();
  try {
    readBack(r);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()), std::string("In the project file: ") + GetParam() +
                                         " = 1e+300 is beyond the range of a float (at most 3.40282e+38)");
  }
}

INSTANTIATE_TEST_SUITE_P(Members, OutOfRangeFloats,
                         ::testing::Values("previewAngle", "voxelSize_x", "voxelSize_y", "voxelSize_z", "volumePos_x",
                                           "volumePos_y", "volumePos_z", "minTransmission", "apodizationStart",
                                           "deltaOverBeta", "rotationAxis"));

TEST_F(ProjectFile, OutOfRangeMtfValuesAreRefusedNamingTheKey) {
  for (const char* key : {"param", "data"}) {
    QJsonObject o = savedObject(freshWorld());
    QJsonObject mtf = o["mtf"].toObject();
    // The first element is fine and the second lies just below the lowest float, about
    // -3.40282e+38. This shows that the negative side is checked and that the message gives the
    // index of the bad element.
    mtf[key] = QJsonArray{0.5, -3.5e38};
    o["mtf"] = mtf;
    writeObject(o);
    World r = freshWorld();
    try {
      readBack(r);
      FAIL() << key;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), std::string("In \"mtf\": ") + key +
                                           "[1] = -3.5e+38 is beyond the range of a float (at most 3.40282e+38)");
    }
  }
}

// A full disk made by a file-size limit, which binds root too: a folder
// without write permission does not stop the superuser, who runs the suite in CI.
TEST_F(ProjectFile, FailedSaveKeepsThePreviousFile) {
  World w = freshWorld();
  w.saveProjectFile(file());
  const std::string before = kvr::test::readFile(file());
  // Changes the set-up so that a save that went through after all would show in the bytes.
  w.d0 = 0.9;
  {
    // Half the size of the earlier file makes the write fail part of the way through. The block
    // ends the limit before the file is read and the folder listed.
    kvr::test::FileSizeLimit disk(before.size() / 2);
    EXPECT_THROW(w.saveProjectFile(file()), std::runtime_error);
  }
  EXPECT_EQ(kvr::test::readFile(file()), before);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"p.vexa", "data"}));
}

TEST_F(ProjectFile, ASaveCutShortByAFullDiskKeepsThePreviousFile) {
  World w = freshWorld();
  w.saveProjectFile(file());
  const std::string before = kvr::test::readFile(file());
  w.d0 = 0.9;
  {
    kvr::log::CaptureSink capture;
    // With room for only 16 bytes the write fails almost at once, unlike the test above, where
    // about half the project gets through.
    kvr::test::FileSizeLimit full(16);
    EXPECT_THROW(w.saveProjectFile(file()), std::runtime_error);
  }
  EXPECT_EQ(kvr::test::readFile(file()), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2) << "no temporary left";
}

// Another process that can write the folder renames a link onto the save's
// temporary name the moment it is made: the save fails naming that name, the
// project file keeps its bytes (and stays a regular file, or the user's own
// link to it), and the file the planted link leads to is untouched.
TEST_F(ProjectFile, ALinkPutAtTheTemporaryNameFailsTheSaveNamingIt) {
  // The file to protect lies in a second temporary folder, so a write to it could only come from
  // following the planted link.
  kvr::test::TempDir outside;
  kvr::test::writeFile(outside.file("precious"), "keep");
  for (const bool keptAsALink : {false, true}) {
    SCOPED_TRACE(keptAsALink ? "a project file kept as a link" : "a project file");
    World w = freshWorld();
    // Where the project's bytes really live: behind the user's link in one round, in the project
    // file itself in the other.
    const std::string saved = keptAsALink ? dir.file("real.vexa") : file();
    // Clears the file of the previous round so that a link can be made under its name. In the
    // first round nothing is there, and removing nothing is not an error.
    fs::remove(file());
    if (keptAsALink) {
      kvr::test::writeFile(saved, "{}");
      fs::create_symlink(saved, file());
    }
    w.saveProjectFile(file());
    const std::string before = kvr::test::readFile(saved);
    w.d0 = 0.9;
    {
      // The link is planted only while this object lives, so the first save above runs undisturbed
      // and supplies the bytes to compare with.
      const kvr::test::LinkAtEveryTemporary other(outside.path() / "precious");
      const std::string said = kvr::test::messageOf([&] { w.saveProjectFile(file()); });
      EXPECT_TRUE(other.refusedOne(said)) << said;
    }
    EXPECT_EQ(kvr::test::readFile(outside.file("precious")), "keep");
    EXPECT_EQ(kvr::test::readFile(saved), before);
    // symlink_status looks at the name itself without following it; plain status would report a
    // regular file in both rounds.
    EXPECT_EQ(fs::symlink_status(file()).type(), keptAsALink ? fs::symlink_file : fs::regular_file);
  }
}

TEST_F(ProjectFile, SaveIntoAMissingFolderIsAnError) {
  // A save creates the project's "data" folder but not the folder of the target file, so a wrong
  // path fails instead of leaving new folders around.
  EXPECT_THROW(freshWorld().saveProjectFile(dir.file("no/such/folder/p.vexa")), std::runtime_error);
}

// A save makes the project's data folder; a read (which checks the hash on
// the set-up written again) makes none: a read-only project folder opens
// without an error in the log.
TEST_F(ProjectFile, ASaveMakesTheDataFolderAndAReadNone) {
  kvr::log::CaptureSink capture;
  freshWorld().saveProjectFile(file());
  EXPECT_TRUE(fs::is_directory(dir.path() / "data"));
  EXPECT_TRUE(capture.contains("Project data sub directory created in "));

  // fs::remove deletes only an empty folder, which it is here, as the save puts nothing into it.
  fs::remove(dir.path() / "data");
  World r = freshWorld();
  readBack(r);
  QJsonObject o;
  // Writing to a JSON object is checked separately from reading: it must not touch the disk
  // either, because the hash check relies on it.
  r.write(o);
  EXPECT_FALSE(fs::exists(dir.path() / "data"));
}

// Paths are compared by element after normalising, so "/a/x/../b/c" lies inside "/a/b", while
// "/a/bc" does not although its text begins the same. The project folder itself gives an empty
// path, just like a folder outside, and callers cannot tell the two apart.
TEST(RelativePath, InsideOutsideAndEqual) {
  EXPECT_EQ(makeRelativePath("/a/b", "/a/b/c/d").string(), "c/d");
  EXPECT_EQ(makeRelativePath("/a/b", "/a/b/./c/").string(), "c");
  EXPECT_EQ(makeRelativePath("/a/b", "/a/x/../b/c").string(), "c");
  EXPECT_TRUE(makeRelativePath("/a/b", "/a/bc").empty());
  EXPECT_TRUE(makeRelativePath("/a/b", "/a/b").empty());
  EXPECT_TRUE(makeRelativePath("/a/b", "/a").empty());
}

// The expected digest is a literal, not computed by the same code. Round trips would still succeed
// if saving and reading changed together, and only a fixed value notices that.
TEST(ProjectHash, GoldenValueOfQtBinaryJson) {
  // Pins the hash over Qt 5's binary JSON form; a change of the form would
  // make every stored project report a differing hash.
  QJsonObject o;
  o["d0"] = 0.3;
  o["n"] = 300;
  o["name"] = "X-ray tube";
  o["list"] = QJsonArray{1, true, "a"};
  EXPECT_EQ(projectHash(o).toStdString(), "af354abfe5e220b5a132e1b3d02edd98f1132b5222760bcf3efef062c007d706");
}

}  // namespace
