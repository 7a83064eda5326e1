/*
 * Checks where World::read() takes its lens from: an embedded "lens" object first, then
 * data/<lensName>.json under the project directory, then the DataBase<Lens> catalogue, and at last
 * a default Lens. The fixture prepares a folder and one catalogue entry, and its read() runs the
 * whole search on a World that already holds a lens value. Most tests compare both the resulting
 * values and the captured log lines, since the log tells which step of the search answered. The
 * last test calls the file loader directly.
 */
#include "World.h"
#include "WorldChainRecords.h"

#include "world/records/DataBase.h"
#include "common/core/Log.h"
#include "common/testsupport/TempDir.h"

#include <QJsonDocument>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

namespace fs = boost::filesystem;

namespace {

class ChainRecords : public ::testing::Test {
protected:
  // GoogleTest builds a new fixture for each test, so files written by one test are not seen by
  // the next.
  kvr::test::TempDir dir;
  void SetUp() override {
    fs::create_directories(dir.path() / "data");
    Lens catalogued;
    catalogued.name = "Cat x10";
    catalogued.magnification = 10;
    catalogued.directCoupling = false;
    // The magnifications differ by origin, so a value betrays its source: 10 catalogue, 7 data
    // file, 2 embedded object, 3 set before reading.
    DataBase<Lens>::getInstance().elements["Cat x10"] = {false, catalogued};
  }
  // The catalogue is one instance shared by the whole process; an entry left here would outlive
  // the test.
  void TearDown() override { DataBase<Lens>::getInstance().elements.erase("Cat x10"); }

  World read(const QJsonObject& o) {
    World w;
    // The paths must be set before read(), which looks for data/<name>.json below this directory.
    w.setPaths("", dir.path().string());
    w.detector.lens.magnification = 3;  // what an earlier project had set
    w.read(o);
    return w;
  }
  void writeLensFile(const std::string& name, const std::string& text) {
    kvr::test::writeFile((dir.path() / "data" / (name + ".json")).string(), text);
  }
};

TEST_F(ChainRecords, EmbeddedObjectWinsOverNameAndFiles) {
  writeLensFile("Cat x10", R"({"magnification": 7})");
  QJsonObject lens{{"magnification", 2.0}};
  // Steps of the search are debug lines, so the level and the sink must be in place before read()
  // runs.
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);
  kvr::log::CaptureSink capture;
  const World w = read({{"lens", lens}, {"lensName", "Cat x10"}});
  EXPECT_EQ(w.detector.lens.magnification, 2.0);
  EXPECT_TRUE(capture.contains("Lens found in world"));
}

TEST_F(ChainRecords, DataFolderFileWinsOverTheCatalogue) {
  writeLensFile("Cat x10", R"({"magnification": 7})");
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);
  kvr::log::CaptureSink capture;
  const World w = read({{"lensName", "Cat x10"}});
  EXPECT_EQ(w.detector.lens.magnification, 7.0);
  EXPECT_TRUE(capture.contains("Lens found in the project directory"));
}

TEST_F(ChainRecords, CatalogueReplacesEveryField) {
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);
  kvr::log::CaptureSink capture;
  const World w = read({{"lensName", "Cat x10"}});
  EXPECT_EQ(w.detector.lens.name, "Cat x10");
  EXPECT_EQ(w.detector.lens.magnification, 10.0);
  EXPECT_FALSE(w.detector.lens.directCoupling);
  EXPECT_TRUE(capture.contains("Lens found in the resources"));
}

// Here the 3 set beforehand is not kept: a name found nowhere resets the whole lens, unlike a file
// that is found but holds no record.
TEST_F(ChainRecords, UnknownNameFallsBackToDefaultsWithTwoLines) {
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);
  kvr::log::CaptureSink capture;
  const World w = read({{"lensName", "nowhere"}, {"screenName", "nowhere"}});
  EXPECT_EQ(w.detector.lens, Lens());
  // The warning says it; the steps of the search are debug lines.
  bool step = false, warning = false;
  // The loop ties each text to its severity, which contains() with a text alone does not check.
  for (const auto& r : capture.records()) {
    step |= r.severity == kvr::log::Severity::debug && r.message == "No lens can be loaded.";
    warning |= r.severity == kvr::log::Severity::warning && r.message == "Defaulting to empty lens";
  }
  EXPECT_TRUE(step && warning);
  EXPECT_TRUE(capture.contains("Screen not found in the project directory"));
  EXPECT_TRUE(capture.contains("No screen can be loaded."));
}

// A record file that holds no object counts as read and leaves the record as
// it was, the defaults in a project read afresh; the warning names the file
// and says why, since the user gets other values than the file's.
TEST_F(ChainRecords, RecordFileWithoutObjectKeepsTheRecordAndSaysSo) {
  // Each pair holds a file's content and a fragment of the reason expected in the warning. The
  // last content is valid JSON, but an array.
  const std::pair<const char*, const char*> files[] = {
      {"", "it is empty"}, {"{ not json", "at offset"}, {"[1, 2]", "it holds no JSON object"}};
  for (const auto& [text, why] : files) {
    SCOPED_TRACE(text);
    writeLensFile("broken", text);
    const std::string file = (dir.path() / "data" / "broken.json").string();
    const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);
    kvr::log::CaptureSink capture;
    const World w = read({{"lensName", "broken"}});
    // The 3 set before reading survives: the broken file ends the search, with no fallback that
    // would reset the lens.
    EXPECT_EQ(w.detector.lens.magnification, 3.0);
    EXPECT_TRUE(capture.contains("Lens found in the project directory"));
    bool said = false;
    for (const auto& r : capture.records())
      said |= r.severity == kvr::log::Severity::warning &&
              r.message.find("Input json file " + file + " holds no record (") == 0 &&
              r.message.find(why) != std::string::npos &&
              r.message.find("the lens keeps the values it had, the default ones in a project read afresh") !=
                  std::string::npos;
    EXPECT_TRUE(said);
  }
  // In a project read afresh, what is kept is the default lens.
  World fresh;
  // The fixture's read() would put 3 in the lens first, so this World is read directly.
  // broken.json still holds "[1, 2]" from the last pass.
  fresh.setPaths("", dir.path().string());
  fresh.read({{"lensName", "broken"}});
  EXPECT_EQ(fresh.detector.lens, Lens());
}

// The presence of the key decides, not its type: null ends the search and changes nothing, so the
// 3 stays.
TEST_F(ChainRecords, NonObjectEmbeddedValueCountsAsPresent) {
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);
  kvr::log::CaptureSink capture;
  const World w = read({{"lens", QJsonValue::Null}});
  EXPECT_EQ(w.detector.lens.magnification, 3.0);
  EXPECT_TRUE(capture.contains("Lens found in world"));
}

TEST_F(ChainRecords, NamesWithSeparatorsNeverReachTheFileSystem) {
  fs::create_directories(dir.path() / "outside");
  // Seen from data/, "../outside/evil" plus ".json" leads to this existing file. A lookup that
  // followed the name would give 9 instead of the default lens.
  kvr::test::writeFile((dir.path() / "outside" / "evil.json").string(), R"({"magnification": 9})");
  const World w = read({{"lensName", "../outside/evil"}});
  EXPECT_EQ(w.detector.lens, Lens());
}

TEST(LoadObjectFromJsonFile, MissingFileIsFalse) {
  Lens lens;
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);
  kvr::log::CaptureSink capture;
  EXPECT_FALSE(loadObjectFromJsonFile(fs::path("/nonexistent/x.json"), lens));
  EXPECT_TRUE(capture.contains("Input json file /nonexistent/x.json does not exist"));
}

}  // namespace
