/*
 * Exercises the catalogue template through its lens and detector instances, with real files in
 * temporary folders. The catalogues are process-wide singletons whose entries outlive a test, so
 * each test loads first, which replaces whatever an earlier one left. Typically a test writes JSON
 * files, loads, changes entries through the catalogue and then checks both the map and the disk.
 * Loading again drops the entries in memory, so what is found afterwards came from the files. A
 * log sink must be in place before the call whose message is checked.
 */
#include "DataBase.h"

#include "common/core/Log.h"
#include "common/core/UserFiles.h"
#include "common/image/LinkAtTemporary_test.h"
#include "common/testsupport/TempDir.h"
#include "common/testsupport/Watchdog.h"

#include <QJsonDocument>

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = boost::filesystem;

namespace {

// The name is pasted in unescaped, so a quote or backslash in it would break the JSON. The number
// gets six decimals: 2.0 is written as 2.000000.
std::string lensJson(const std::string& name, double magnification = 1.0) {
  return R"({"name": ")" + name + R"(", "magnification": )" + std::to_string(magnification) + "}";
}

// The other fields keep the defaults of Lens, so two lenses made here can differ only by name and
// magnification.
Lens namedLens(const std::string& name, double magnification = 4.0) {
  Lens lens;
  lens.name = name;
  lens.magnification = magnification;
  return lens;
}

// Built-in and user folders of one catalogue, loaded into the lens singleton.
class LensCatalogue : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(builtIn());
    fs::create_directories(user());
  }
  fs::path builtIn() const { return dir.path() / "resources" / "lenses"; }
  fs::path user() const { return dir.path() / "user" / "lenses"; }
  // The file name is joined as it stands, so "../escape.json" lands beside the folder instead of
  // in it.
  void put(const fs::path& folder, const std::string& file, const std::string& content) {
    kvr::test::writeFile((folder / file).string(), content);
  }
  DataBase<Lens>& load() {
    db.load(builtIn(), user());
    return db;
  }
  kvr::test::TempDir dir;
  // The one shared lens catalogue, not a fresh one: its entries and user folder last until the
  // next load.
  DataBase<Lens>& db = DataBase<Lens>::getInstance();
};

// The two files have different names, so the clash can only come from the name inside the JSON.
// The built-in folder is read first, hence 2.0 stays and 5.0 is dropped with a log line.
TEST_F(LensCatalogue, BuiltInWinsOverUserFileOfSameName) {
  put(builtIn(), "a.json", lensJson("Default", 2.0));
  put(user(), "b.json", lensJson("Default", 5.0));
  kvr::log::CaptureSink log;
  load();
  ASSERT_TRUE(db.hasElement("Default"));
  EXPECT_FALSE(db.isUserElement("Default"));
  EXPECT_EQ(db.getElement("Default").magnification, 2.0);
  EXPECT_TRUE(log.contains("Element with name [Default] already exists, can't add it"));
}

// Covers three kinds of bad file: JSON cut off in the middle, valid JSON that is no object, and
// plain text.
TEST_F(LensCatalogue, BrokenFilesAreSkippedAndTheRestLoads) {
  put(builtIn(), "good1.json", lensJson("One"));
  put(builtIn(), "broken.json", "{ \"name\": \"Half");
  put(builtIn(), "array.json", "[1, 2]");
  put(builtIn(), "good2.json", lensJson("Two"));
  put(user(), "bad.json", "not json at all");
  put(user(), "good3.json", lensJson("Three"));
  kvr::log::CaptureSink log;
  load();
  EXPECT_EQ(db.getElementNames(false), (std::vector<std::string>{"One", "Two"}));
  EXPECT_EQ(db.getElementNames(true), std::vector<std::string>{"Three"});
  // The array file must not slip in as an entry with an empty name.
  EXPECT_FALSE(db.hasElement(""));
  EXPECT_TRUE(log.contains("broken.json"));
  EXPECT_TRUE(log.contains("bad.json"));
}

// A user folder on a shared machine may hold anything under a ".json" name:
// a pipe would block the load for ever, a device would never end.
TEST_F(LensCatalogue, EntriesThatAreNotRegularFilesAreSkippedNamingThem) {
  put(user(), "good.json", lensJson("Good"));
  ASSERT_EQ(::mkfifo((user() / "pipe.json").c_str(), 0600), 0);
  // The link is judged by what it leads to, so the message expected below speaks of a device.
  fs::create_symlink("/dev/zero", user() / "zeros.json");
  kvr::log::CaptureSink log;
  load();
  EXPECT_EQ(db.getElementNames(true), std::vector<std::string>{"Good"});
  EXPECT_TRUE(log.contains((user() / "pipe.json").string() + "\": it is a named pipe (FIFO), not a regular file"));
  EXPECT_TRUE(log.contains((user() / "zeros.json").string() + "\": it is a device, not a regular file"));
}

TEST_F(LensCatalogue, OnlyExactJsonExtensionFilesAreRead) {
  put(builtIn(), "lens.JSON", lensJson("Upper"));
  put(builtIn(), "lens.txt", lensJson("Text"));
  // A folder whose name ends in .json passes the extension check and fails only when it is read,
  // which is why its name is looked for in the log.
  fs::create_directories(builtIn() / "more.json");
  kvr::log::CaptureSink log;
  load();
  EXPECT_TRUE(db.elements.empty());
  EXPECT_TRUE(log.contains("Failed to read element to file"));
  EXPECT_TRUE(log.contains("more.json"));
}

TEST_F(LensCatalogue, MissingUserFolderIsCreatedAndMissingBuiltInIsLogged) {
  put(builtIn(), "a.json", lensJson("A"));
  const fs::path fresh = dir.path() / "new" / "deep" / "lenses";
  db.load(builtIn(), fresh);
  EXPECT_TRUE(fs::is_directory(fresh));
  EXPECT_EQ(db.elements.size(), 1u);

  kvr::log::CaptureSink log;
  // A built-in folder that cannot be listed does not throw, and the entry "A" of the previous load
  // is gone all the same.
  db.load(dir.path() / "absent", user());
  EXPECT_TRUE(db.elements.empty());
  EXPECT_TRUE(log.contains("Failed to list catalogue folder"));
}

TEST_F(LensCatalogue, NamesListedPerFlagInByteOrder) {
  for (const char* name : {"b", "Z", "a"}) put(builtIn(), std::string(name) + ".json", lensJson(name));
  put(user(), "u.json", lensJson("mine"));
  load();
  // Upper case sorts before lower case in byte order: "Z" is 0x5A and "a" is 0x61.
  EXPECT_EQ(db.getElementNames(false), (std::vector<std::string>{"Z", "a", "b"}));
  EXPECT_EQ(db.getElementNames(true), std::vector<std::string>{"mine"});
  const auto before = db.elements.size();
  load();
  EXPECT_EQ(db.elements.size(), before);
}

TEST_F(LensCatalogue, AddedEntryIsSavedAndReloadsAsUserEntry) {
  put(builtIn(), "a.json", lensJson("Built"));
  load();
  EXPECT_TRUE(db.addElement(namedLens("New lens", 20.0)));
  EXPECT_TRUE(fs::exists(user() / "New lens.json"));
  EXPECT_FALSE(db.addElement(namedLens("Built")));
  EXPECT_FALSE(db.addElement(namedLens("New lens")));
  EXPECT_FALSE(fs::exists(user() / "Built.json"));
  load();
  ASSERT_TRUE(db.hasElement("New lens"));
  EXPECT_TRUE(db.isUserElement("New lens"));
  EXPECT_EQ(db.getElement("New lens"), namedLens("New lens", 20.0));
}

TEST_F(LensCatalogue, NothingIsSavedWithoutAUserFolder) {
  load();
  // The singleton cannot be made anew, so clearing the folder recreates the state before a first
  // load. Joining a name to an empty path would give a relative one, hence the look for
  // Orphan.json in the working directory.
  db.userFolder.clear();
  EXPECT_FALSE(db.addElement(namedLens("Orphan")));
  EXPECT_FALSE(db.hasElement("Orphan"));
  EXPECT_FALSE(fs::exists("Orphan.json"));
}

class UnsafeName : public LensCatalogue, public ::testing::WithParamInterface<std::string> {};

TEST_P(UnsafeName, NeverBecomesAFileName) {
  load();
  kvr::log::CaptureSink log;
  EXPECT_FALSE(db.addElement(namedLens(GetParam())));
  EXPECT_FALSE(db.hasElement(GetParam()));
  EXPECT_TRUE(log.contains("can't be used as a file name"));
  EXPECT_TRUE(fs::is_empty(user()));
  EXPECT_TRUE(fs::is_empty(builtIn()));
}

// The explicit length 5 keeps the NUL inside the string; without it the name would end at "nul".
// The last case is 251 letters, which with ".json" makes 256 bytes, one more than the 255 that
// common Linux file systems allow in a name.
INSTANTIATE_TEST_SUITE_P(Cases, UnsafeName,
                         ::testing::Values("../resources/lenses/evil", "a/b", "a\\b", "..", "tab\there",
                                           std::string("nul\0x", 5), "", std::string(251, 'n')));

TEST_F(LensCatalogue, RemoveDeletesOnlyUserFilesNamedAfterTheEntry) {
  put(builtIn(), "a.json", lensJson("Built"));
  put(user(), "x.json", lensJson("Y"));
  load();
  ASSERT_TRUE(db.addElement(namedLens("Mine")));

  EXPECT_FALSE(db.removeElement("Built"));
  EXPECT_TRUE(fs::exists(builtIn() / "a.json"));
  EXPECT_FALSE(db.removeElement("Nobody"));

  kvr::log::CaptureSink log;
  // The file to delete is derived from the entry's name, not remembered from the load. As the
  // deletion fails, the entry stays in the catalogue.
  EXPECT_FALSE(db.removeElement("Y"));  // its file is x.json, not Y.json
  EXPECT_TRUE(db.hasElement("Y"));
  EXPECT_TRUE(log.contains("Failed to remove element file"));

  EXPECT_TRUE(db.removeElement("Mine"));
  EXPECT_FALSE(db.hasElement("Mine"));
  EXPECT_FALSE(fs::exists(user() / "Mine.json"));
}

TEST_F(LensCatalogue, UserFileNamingAnUnsafeEntryCannotDeleteOutsideTheFolder) {
  put(user(), "x.json", lensJson("../escape"));
  // This file sits exactly where joining the user folder and the entry's name would lead, so a
  // removal that skipped the name check would delete it.
  put(user(), "../escape.json", "{}");
  load();
  ASSERT_TRUE(db.hasElement("../escape"));
  EXPECT_FALSE(db.removeElement("../escape"));
  EXPECT_TRUE(fs::exists(user().parent_path() / "escape.json"));
}

TEST_F(LensCatalogue, MissingNameLookupThrowsWithItsName) {
  load();
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);  // where the stacks go
  kvr::log::CaptureSink log;
  try {
    db.getElement("Ghost");
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Can't find element with name [Ghost] in cache");
  }
  EXPECT_TRUE(log.contains("Associated stack : "));
  // Asking for the flag of a missing name throws as well, rather than answering false.
  EXPECT_THROW(db.isUserElement("Ghost"), std::runtime_error);
}

TEST_F(LensCatalogue, UpdateChangesUserEntriesOnly) {
  put(builtIn(), "a.json", lensJson("Built"));
  load();
  db.addElement(namedLens("Mine", 2.0));
  EXPECT_TRUE(db.updateElement(namedLens("Mine", 3.0)));
  EXPECT_EQ(db.getElement("Mine").magnification, 3.0);
  EXPECT_TRUE(db.isUserElement("Mine"));
  EXPECT_FALSE(db.updateElement(namedLens("Built", 3.0)));
  EXPECT_FALSE(db.updateElement(namedLens("Nobody")));
  load();
  EXPECT_EQ(db.getElement("Mine").magnification, 3.0);
}

// An entry is saved as a document: written whole and renamed onto its file,
// so that a user's entry kept as a link stays one, its file holding the new
// record, and a pipe at its name is refused at once and left there.
TEST_F(LensCatalogue, AnEntryKeptAsALinkStaysOneAndAPipeIsRefused) {
  load();
  ASSERT_TRUE(db.addElement(namedLens("Mine", 2.0)));
  fs::create_directories(dir.path() / "shared");
  // The entry's file moves away and a link takes its place. A save that renamed its new file onto
  // the link itself would turn it into a regular file and leave the shared one with the old
  // record.
  fs::rename(user() / "Mine.json", dir.path() / "shared" / "Mine.json");
  fs::create_symlink(dir.path() / "shared" / "Mine.json", user() / "Mine.json");
  load();
  EXPECT_TRUE(db.updateElement(namedLens("Mine", 3.0)));
  EXPECT_TRUE(fs::is_symlink(user() / "Mine.json"));
  load();
  EXPECT_EQ(db.getElement("Mine").magnification, 3.0);

  // The pipe is made after the last load, so "Piped" is not a name already taken and the refusal
  // has to come from saving.
  ASSERT_EQ(::mkfifo((user() / "Piped.json").c_str(), 0600), 0);
  kvr::log::CaptureSink log;
  {
    // Opening a pipe for writing normally waits for a reader, and there is none here.
    const kvr::test::Watchdog watchdog("a catalogue entry saved onto a pipe");
    EXPECT_FALSE(db.addElement(namedLens("Piped")));
  }
  EXPECT_EQ(fs::status(user() / "Piped.json").type(), fs::fifo_file);
}

// Another process that can write the catalogue folder renames a link onto
// the temporary name the moment it is made: the entry is not saved, the
// reason names the name, and the file the link leads to keeps its bytes.
TEST_F(LensCatalogue, ALinkPutAtTheTemporaryNameIsRefusedNamingIt) {
  load();
  ASSERT_TRUE(db.addElement(namedLens("Mine", 2.0)));
  const std::string saved = kvr::test::readFile((user() / "Mine.json").string());
  kvr::test::TempDir outside;
  kvr::test::writeFile(outside.file("precious"), "keep");
  {
    const kvr::test::LinkAtEveryTemporary other(outside.path() / "precious");
    kvr::log::CaptureSink log;
    EXPECT_FALSE(db.updateElement(namedLens("Mine", 3.0)));
    // The reason has to be read before another save, since it describes only the last one.
    EXPECT_TRUE(other.refusedOne(db.saveFailure())) << db.saveFailure();
  }
  EXPECT_EQ(kvr::test::readFile(outside.file("precious")), "keep");
  EXPECT_EQ(kvr::test::readFile((user() / "Mine.json").string()), saved);
}

TEST_F(LensCatalogue, AddOrReuseRenamesOnlyDifferentRecords) {
  load();
  Lens first = namedLens("L", 2.0);
  db.addOrReuseElement(first);
  Lens same = namedLens("L", 2.0);
  db.addOrReuseElement(same);
  EXPECT_EQ(same.name, "L");
  // "L" exists with 2.0, so 3.0 becomes "L_0"; 4.0 differs from both and becomes "L_1". The second
  // 3.0 differs from "L" but equals "L_0", so it takes that name and nothing is added, leaving
  // three entries.
  Lens other = namedLens("L", 3.0);
  db.addOrReuseElement(other);
  EXPECT_EQ(other.name, "L_0");
  Lens third = namedLens("L", 4.0);
  db.addOrReuseElement(third);
  EXPECT_EQ(third.name, "L_1");
  Lens again = namedLens("L", 3.0);
  kvr::log::CaptureSink log;
  db.addOrReuseElement(again);
  EXPECT_EQ(again.name, "L_0");
  EXPECT_TRUE(log.contains("Using element with same parameters [L_0]"));
  EXPECT_EQ(db.getElementNames(true), (std::vector<std::string>{"L", "L_0", "L_1"}));
}

TEST(DetectorCatalogue, DetectorWithInvalidMtfFileIsSkipped) {
  kvr::test::TempDir dir;
  const fs::path folder = dir.path() / "detectors";
  fs::create_directories(folder);
  kvr::test::writeFile((folder / "bad.json").string(),
                       R"({"name": "Bad", "mtf": {"model": 3, "filename": "/nonexistent.csv"}})");
  // The thickness differs from the default of 0.0002, so finding it shows that the value was read.
  kvr::test::writeFile((folder / "good.json").string(), R"({"name": "Good", "thickness": 0.0005})");
  kvr::log::CaptureSink log;
  auto& db = DataBase<Detector>::getInstance();
  db.load(folder, dir.path() / "user");
  EXPECT_FALSE(db.hasElement("Bad"));
  ASSERT_TRUE(db.hasElement("Good"));
  EXPECT_EQ(db.getElement("Good").thickness, 0.0005);
  EXPECT_TRUE(log.contains("MTF file /nonexistent.csv cannot be opened"));
}

// A detector's entry holds its MTF curve: one of many samples is written with
// a float's digits and reads back bit for bit; an entry its reader would
// refuse (a line beyond a record's longest) is refused before anything is
// written, naming why, and the entry's file keeps every byte.
TEST(DetectorCatalogue, AnEntryIsSavedAsItsReaderReadsIt) {
  kvr::test::TempDir dir;
  auto& db = DataBase<Detector>::getInstance();
  // Neither folder exists: the built-in one yields no entries and the user one is created, which
  // is enough for adding.
  db.load(dir.path() / "builtIn", dir.path() / "user");
  Detector detector;
  detector.name = "Fine";
  detector.mtf.model = MTF::Curve;
  detector.mtf.Fs = 0.001;
  // The samples run 1, 1/2, 1/3 and so on; many have no short decimal form, so rounding on the way
  // to the file would show in the comparison.
  for (int i = 0; i < 200000; ++i) detector.mtf.data.push_back(1.0f / float(1 + i));
  ASSERT_TRUE(db.addElement(detector));
  const std::string saved = kvr::test::readFile((dir.path() / "user" / "Fine.json").string());
  // The bound is 4,000,000 bytes; at 32 bytes a sample the file would take 6,400,000.
  EXPECT_LT(saved.size(), std::size_t(200000 * 20)) << "a float's digits, a line of them at a time: not 32 bytes a sample";
  db.load(dir.path() / "builtIn", dir.path() / "user");
  ASSERT_TRUE(db.hasElement("Fine"));
  EXPECT_EQ(db.getElement("Fine").mtf, detector.mtf);

  // The name alone is one character longer than a line may be, whatever the key and quotes add.
  detector.lens.name = std::string(kvr::bounds::catalogueRecord.maxLine + 1, 'x');
  kvr::log::CaptureSink log;
  EXPECT_FALSE(db.updateElement(detector));
  EXPECT_NE(db.saveFailure().find("its file would hold a line of 1 MB, and a line of a catalogue record is at most 1 "
                                  "MB (\"lens\" takes"),
            std::string::npos)
      << db.saveFailure();
  EXPECT_EQ(kvr::test::readFile((dir.path() / "user" / "Fine.json").string()), saved);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "user"), fs::directory_iterator()), 1)
      << "no temporary left";
}

}  // namespace
