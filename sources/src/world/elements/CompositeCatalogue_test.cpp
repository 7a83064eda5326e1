// The composite-material catalogue, its csv files and the formula cache. The
// catalogue and the cache live for the process, so every test uses names of its own
// and starts from a catalogue without user entries.

#include "BadMaterialDocuments_test.h"
#include "CompositeMaterial.h"
#include "FormulaCache.h"
#include "common/core/Log.h"
#include "common/core/UserFiles.h"
#include "MaterialTestSupport_test.h"
#include "common/testsupport/FileSizeLimit.h"
#include "common/testsupport/TempDir.h"

#include <boost/filesystem.hpp>

#include <sys/stat.h>

#include <cstdint>
#include <iterator>
#include <thread>
#include <utility>

namespace {

using elements::test::BadMaterialDocument;
using elements::test::badMaterialDocumentFault;

class Catalogue : public elements::test::LoadedTable {
protected:
  void SetUp() override {
    kvr::test::writeFile(builtin(), "Friendly Name;Formula;Density\n");
    catalogue.loadCompositeMaterials(builtin(), user());
    for (const auto& name : catalogue.getCompositeMaterialNames())
      if (catalogue.getCompositeMaterial(name)->isUserDefinition()) catalogue.removeCompositeMaterial(name);
  }
  std::string builtin() const { return temp.file("builtin.csv"); }
  std::string user() const { return temp.file("user/elements/predefined_composite.csv"); }

  kvr::test::TempDir temp;
  PeriodicTable& catalogue = PeriodicTable::getInstance(true);
};

TEST_F(Catalogue, ReadsRecordsAndRefusesLinesItCannotInterpret) {
  kvr::test::writeFile(builtin(),
                       "Friendly Name;Formula;Density\n"
                       "csvA;;H2O;1.0\n"
                       "\n"
                       "csvB;H2O\n"
                       "csvC;H2O;1;2\n"
                       "csvD;H2O;abc\n"
                       "csvE;NaCl; 2.16g/cm3\n"
                       "csvF;Xq2;1\n");
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);  // where each entry added is said
  kvr::log::CaptureSink capture;
  catalogue.loadCompositeFile(builtin(), false);
  ASSERT_TRUE(catalogue.isCompositeMaterial("csvA"));
  EXPECT_EQ(catalogue.getCompositeMaterial("csvA")->getDensity(), 1000.0);
  EXPECT_TRUE(catalogue.getCompositeMaterial("csvA")->isBuiltin());
  EXPECT_EQ(catalogue.getCompositeMaterial("csvE")->getDensity(), 2160.0);
  for (const char* refused : {"csvB", "csvC", "csvD", "csvF"}) EXPECT_FALSE(catalogue.isCompositeMaterial(refused));
  EXPECT_TRUE(capture.contains("Don't know how to interpret cached elements csv line csvB;H2O"));
  EXPECT_TRUE(capture.contains("Don't know how to interpret cached elements csv line csvC;H2O;1;2"));
  EXPECT_TRUE(capture.contains("Don't know how to interpret cached elements csv line csvD;H2O;abc"));
  EXPECT_TRUE(capture.contains("Failed to parse chemical composition for material with friendly name [csvF]"));
  EXPECT_TRUE(capture.contains("Adding Material with friendly name [csvA]"));
}

TEST_F(Catalogue, UserEntryNeverReplacesABuiltInOneAndMissingFilesAreReported) {
  kvr::test::writeFile(builtin(), "h\ncsvSame;H2O;1\n");
  boost::filesystem::create_directories(boost::filesystem::path(user()).parent_path());
  kvr::test::writeFile(user(), "h\ncsvSame;NaCl;2\ncsvOwn;NaCl;2\n");
  kvr::log::CaptureSink capture;
  catalogue.loadCompositeMaterials(builtin(), user());
  EXPECT_TRUE(capture.contains("Material with friendly name [csvSame] already set skipping new one"));
  EXPECT_EQ(catalogue.getCompositeMaterial("csvSame")->name, "H2O");
  EXPECT_TRUE(catalogue.getCompositeMaterial("csvOwn")->isUserDefinition());
  catalogue.loadCompositeFile(temp.file("none.csv"), false);
  EXPECT_TRUE(capture.contains("Failed to open cached elements csv file \"" + temp.file("none.csv") + "\""));
}

// Users name materials by formula; a built-in entry may have that formula.
TEST_F(Catalogue, UserEntryNamedLikeACachedFormulaStaysTheUsersAcrossARestart) {
  kvr::test::writeFile(builtin(), "h\ncsvSpinel;MgAl2O4;3.58\n");
  boost::filesystem::create_directories(boost::filesystem::path(user()).parent_path());
  kvr::test::writeFile(user(), "h\nMgAl2O4;MgAl2O4;3.6\n");
  catalogue.loadCompositeMaterials(builtin(), user());
  const auto entry = catalogue.getCompositeMaterial("MgAl2O4");
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->isUserDefinition());
  EXPECT_EQ(entry->friendlyName, "MgAl2O4");
  EXPECT_EQ(entry->getDensity(), 3600.0);
  EXPECT_EQ(catalogue.getMaterialFromFormula("", "MgAl2O4"), entry);
  catalogue.saveUserCompositeMaterials();
  EXPECT_EQ(kvr::test::readFile(user()), "Friendly Name;Formula;Density\nMgAl2O4;MgAl2O4;3.6\n");
}

TEST_F(Catalogue, FormulaCacheAnswersByNameFirst) {
  const auto first = catalogue.getMaterialFromFormula("Cu3Zn2", "", 8500);
  const auto second = catalogue.getMaterialFromFormula("Cu3Zn2", "", 1);
  EXPECT_EQ(first, second);
  EXPECT_EQ(second->getDensity(), 8500.0);

  // A catalogue line enters the cache under its formula too.
  kvr::test::writeFile(builtin(), "h\nBrass77;Cu7Zn7;8.4\n");
  catalogue.loadCompositeFile(builtin(), false);
  const auto byFormula = catalogue.getMaterialFromFormula("Cu7Zn7");
  EXPECT_EQ(byFormula, catalogue.getCompositeMaterial("Brass77"));
  EXPECT_EQ(byFormula->friendlyName, "Brass77");
  EXPECT_EQ(byFormula->getDensity(), 8400.0);
}

TEST_F(Catalogue, InvalidFormulaGivesAnUncachedInvalidMaterial) {
  kvr::log::CaptureSink capture;
  const auto a = catalogue.getMaterialFromFormula("Qq7");
  const auto b = catalogue.getMaterialFromFormula("Qq7");
  ASSERT_TRUE(a && b);
  EXPECT_FALSE(a->isValid());
  EXPECT_NE(a, b);
  EXPECT_TRUE(capture.contains("Can't parse formula: Qq7 for material: Qq7"));
}

// A composition field asks at each keystroke: what does not parse is said
// once per look-up, at info severity, never as warnings of the parse.
TEST_F(Catalogue, ALookUpOfWhatDoesNotParseSaysItOnceWithoutWarnings) {
  for (const char* typed : {"Qq7", "H0", "Fe.", "Cu,"}) {
    SCOPED_TRACE(typed);
    kvr::log::CaptureSink capture;
    EXPECT_FALSE(catalogue.getMaterialFromFormula(typed)->isValid());
    const auto records = capture.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].severity, kvr::log::Severity::info);
    EXPECT_NE(records[0].message.find("Can't parse formula: "), std::string::npos);
  }
  // The parse itself, asked directly, still says why.
  kvr::log::CaptureSink capture;
  CompositeMaterial material(false);
  EXPECT_FALSE(material.setFormula("Qq7"));
  EXPECT_TRUE(capture.contains("can't parse element formula: Qq7"));
  EXPECT_TRUE(capture.contains("Invalid formula Qq7"));
}

// Runs f with the working folder set to dir.
template <class F>
void inFolder(const boost::filesystem::path& dir, F f) {
  const auto previous = boost::filesystem::current_path();
  boost::filesystem::current_path(dir);
  f();
  boost::filesystem::current_path(previous);
}

TEST_F(Catalogue, MaterialDocumentIsOpenedOnlyByAPlainFileName) {
  const std::string document =
      R"({"type":"composed","name":"Fe","friendlyName":"Iron doc","composition":[{"name":"Fe","massFraction":1}]})";
  kvr::test::writeFile(temp.file("ironDoc.json"), document);
  boost::filesystem::create_directories(temp.path() / "sub");
  kvr::test::writeFile(temp.file("sub/ironSub.json"), document);
  inFolder(temp.path(), [&] {
    const auto plain = catalogue.getMaterialFromFormula("ironDoc.json");
    EXPECT_TRUE(plain->isValid());
    EXPECT_EQ(plain->friendlyName, "Iron doc");
    EXPECT_EQ(catalogue.getMaterialFromFormula("ironDoc.json"), plain);
    EXPECT_FALSE(catalogue.getMaterialFromFormula("sub/ironSub.json")->isValid());
    EXPECT_FALSE(catalogue.getMaterialFromFormula(temp.file("ironDoc.json"))->isValid());
    EXPECT_FALSE(catalogue.getMaterialFromFormula("../" + temp.path().filename().string() + "/ironDoc.json")->isValid());
  });
}

class BadDocuments : public Catalogue, public ::testing::WithParamInterface<BadMaterialDocument> {};

// A file that holds no matter under a material's name gives a material that
// is not valid and says why, naming the file; it is not cached, so that the
// file mended is read at the next look-up.
TEST_P(BadDocuments, GiveAnInvalidMaterialNamingTheFile) {
  kvr::test::writeFile(temp.file("steel"), GetParam().document);
  inFolder(temp.path(), [&] {
    const std::string fault = badMaterialDocumentFault(boost::filesystem::current_path().string(), GetParam());
    kvr::log::CaptureSink capture;
    const auto refused = catalogue.getMaterialFromFormula("steel");
    EXPECT_FALSE(refused->isValid());
    EXPECT_EQ(refused->whyInvalid(), fault);
    EXPECT_TRUE(refused->getComposition().empty());
    std::string told = fault;
    told[0] = 'T';
    EXPECT_TRUE(capture.contains(told));

    kvr::test::writeFile(temp.file("steel"),
                         R"({"type": "composed", "name": "steel", "composition": [{"name": "Fe", "massFraction": 0.98},
                            {"name": "C", "massFraction": 0.02}]})");
    const auto mended = catalogue.getMaterialFromFormula("steel");
    EXPECT_TRUE(mended->isValid());
    EXPECT_EQ(mended->whyInvalid(), "");
    EXPECT_EQ(mended->getAtomicNumbers(), (std::vector<int>{26, 6}));
    formulacache::forgetAllBut("", mended);
  });
}

INSTANTIATE_TEST_SUITE_P(Table, BadDocuments, ::testing::ValuesIn(elements::test::kBadMaterialDocuments),
                         [](const auto& info) { return std::string(info.param.name); });

// A name held by what is no document, or by one beyond its bounds, is said
// so naming the file; a name that no file holds is a formula that does not
// parse, no more.
TEST_F(Catalogue, AMaterialFileThatCannotBeReadIsNamedAndAMissingOneIsNot) {
  namespace fs = boost::filesystem;
  fs::create_directories(temp.path() / "folderSteel");
  ASSERT_EQ(::mkfifo(temp.file("pipeSteel").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", temp.path() / "zeroSteel");
  fs::create_symlink("gone", temp.path() / "linkSteel");
  kvr::test::writeFile(temp.file("hugeSteel"), "");
  fs::resize_file(temp.file("hugeSteel"), std::uint64_t(1) << 30);
  inFolder(temp.path(), [&] {
    const std::string folder = fs::current_path().string();
    EXPECT_EQ(catalogue.getMaterialFromFormula("missingSteel")->whyInvalid(), "");
    const std::pair<const char*, const char*> cases[] = {
        {"folderSteel", " is a folder, not a file"},
        {"pipeSteel", " is a named pipe (FIFO), not a regular file"},
        {"zeroSteel", " is a device, not a regular file"},
        {"linkSteel", " is a link to gone, which does not exist"},
        {"hugeSteel", " is not a material document: it is 1.1 GB long, and one is at most 16 MB"}};
    kvr::log::CaptureSink log;
    // Looked up again and again, as a field does at each keystroke: each refusal logged once.
    for (int keystroke = 0; keystroke < 3; ++keystroke)
      for (const auto& [name, says] : cases)
        EXPECT_EQ(catalogue.getMaterialFromFormula(name)->whyInvalid(), "the material file " + folder + "/" + name + says);
    std::size_t said = 0;
    for (const auto& record : log.records()) said += record.message.rfind("The material file ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(said, std::size(cases));
  });
}

// An entry of a long line, a file pasted where a symbol belongs, is quoted by its ends.
TEST_F(Catalogue, AnEntryOfALongLineIsQuotedByItsEnds) {
  kvr::test::writeFile(temp.file("steel"), R"({"type": "composed", "composition": [{"name": ")" +
                                               std::string(900000, 'X') + R"(", "massFraction": 1}]})");
  inFolder(temp.path(), [&] {
    const std::string why = catalogue.getMaterialFromFormula("steel")->whyInvalid();
    EXPECT_NE(why.find("entry 1 of its composition, {\"massFraction\":1,\"name\":\"XXXX"), std::string::npos) << why;
    EXPECT_NE(why.find("XXX\"}, names no element of the table"), std::string::npos) << why;
    EXPECT_LT(why.size(), 300u);
  });
}

TEST_F(Catalogue, AddRemoveAndModifyRewriteTheUserFile) {
  kvr::test::writeFile(builtin(), "h\ncsvBuiltinWater;H2O;1\n");
  catalogue.loadCompositeFile(builtin(), false);
  ASSERT_TRUE(catalogue.addCompositeMaterial("My Alloy", "Fe2.5Cr", 7850));
  ASSERT_TRUE(catalogue.addCompositeMaterial("Light gas", "He", 0.1786));
  EXPECT_EQ(kvr::test::readFile(user()), "Friendly Name;Formula;Density\nLight gas;He;0.0001786\nMy Alloy;Fe2.5Cr;7.85\n");
  EXPECT_FALSE(catalogue.addCompositeMaterial("My Alloy", "Cu", 1));

  EXPECT_FALSE(catalogue.removeCompositeMaterial("csvBuiltinWater"));
  EXPECT_FALSE(catalogue.removeCompositeMaterial("nothing here"));
  EXPECT_TRUE(catalogue.removeCompositeMaterial("Light gas"));
  EXPECT_EQ(kvr::test::readFile(user()), "Friendly Name;Formula;Density\nMy Alloy;Fe2.5Cr;7.85\n");

  ASSERT_TRUE(catalogue.modifyCompositeMaterial("My Alloy", "Fe3Ni", 8000));
  const auto modified = catalogue.getCompositeMaterial("My Alloy");
  EXPECT_EQ(modified->name, "Fe3Ni");
  EXPECT_EQ(modified->getDensity(), 8000.0);
  EXPECT_EQ(catalogue.getMaterialFromFormula("", "My Alloy"), modified);
  EXPECT_EQ(kvr::test::readFile(user()), "Friendly Name;Formula;Density\nMy Alloy;Fe3Ni;8\n");
  EXPECT_FALSE(catalogue.modifyCompositeMaterial("My Alloy", "Fe(", 8000));
  EXPECT_FALSE(catalogue.modifyCompositeMaterial("nothing here", "Fe", 8000));

  EXPECT_TRUE(catalogue.removeCompositeMaterial("My Alloy"));
  EXPECT_EQ(kvr::test::readFile(user()), "Friendly Name;Formula;Density\n");
}

// An entry read from the user file is cached under its formula too; once the
// entry is edited or removed, that formula no longer answers with a material
// that carries the entry's name and its old composition. The name gives the
// entry's new material, or after a removal the one it had, for whatever in
// this run already names it.
TEST_F(Catalogue, AnEditedOrRemovedEntrysOldFormulaNoLongerCarriesTheEntrysName) {
  struct Case {
    const char* name;
    const char* formula;
    bool removed;
  };
  boost::filesystem::create_directories(boost::filesystem::path(user()).parent_path());
  for (const Case& c : {Case{"csvResin", "H8C5O2Hf", false}, Case{"csvVarnish", "H6C4O3Zr", true}}) {
    SCOPED_TRACE(c.name);
    kvr::test::writeFile(user(), std::string("h\n") + c.name + ";" + c.formula + ";1.19\n");
    catalogue.loadCompositeMaterials(builtin(), user());
    const auto loaded = catalogue.getCompositeMaterial(c.name);
    ASSERT_EQ(catalogue.getMaterialFromFormula(c.formula), loaded);
    ASSERT_TRUE(c.removed ? catalogue.removeCompositeMaterial(c.name)
                          : catalogue.modifyCompositeMaterial(c.name, "H2O", 2000));
    const auto byFormula = catalogue.getMaterialFromFormula(c.formula);
    EXPECT_NE(byFormula, loaded);
    EXPECT_EQ(byFormula->friendlyName, c.formula);
    EXPECT_EQ(byFormula->name, c.formula);
    const auto entry = c.removed ? loaded : catalogue.getCompositeMaterial(c.name);
    EXPECT_EQ(catalogue.getMaterialFromFormula("", c.name), entry);
  }
}

// A full disk while the user file is written: the file keeps the entries of
// earlier runs whole, nothing is left beside it, and the failure is told
// until a later write succeeds.
TEST_F(Catalogue, AFailedWriteOfTheUserFileLeavesItWholeAndIsReported) {
  ASSERT_TRUE(catalogue.addCompositeMaterial("My Alloy", "Fe2.5Cr", 7850));
  ASSERT_TRUE(catalogue.saveUserCompositeMaterials());
  EXPECT_EQ(catalogue.userFileFailure(), "");
  const std::string before = kvr::test::readFile(user());
  {
    kvr::log::CaptureSink capture;
    kvr::test::FileSizeLimit fullDisk(16);
    ASSERT_TRUE(catalogue.addCompositeMaterial("Light gas", "He", 0.1786));
    EXPECT_FALSE(catalogue.saveUserCompositeMaterials());
    EXPECT_TRUE(capture.contains("Failed to open target user cached elements csv file \"" + user() + "\""));
  }
  EXPECT_NE(catalogue.userFileFailure(), "");
  EXPECT_TRUE(catalogue.isCompositeMaterial("Light gas")) << "the change holds in memory";
  EXPECT_EQ(kvr::test::readFile(user()), before);
  const boost::filesystem::path folder = boost::filesystem::path(user()).parent_path();
  EXPECT_EQ(std::distance(boost::filesystem::directory_iterator(folder), {}), 1) << "a temporary file was left";
  ASSERT_TRUE(catalogue.saveUserCompositeMaterials());
  EXPECT_EQ(catalogue.userFileFailure(), "");
  EXPECT_EQ(kvr::test::readFile(user()), "Friendly Name;Formula;Density\nLight gas;He;0.0001786\nMy Alloy;Fe2.5Cr;7.85\n");
}

// A user file the next start would refuse (a line beyond a table's longest)
// is not written: the one that stands keeps every entry, and the failure
// says why.
TEST_F(Catalogue, AUserFileTheNextStartWouldRefuseIsNotWritten) {
  ASSERT_TRUE(catalogue.addCompositeMaterial("My Alloy", "Fe2.5Cr", 7850));
  ASSERT_TRUE(catalogue.saveUserCompositeMaterials());
  const std::string before = kvr::test::readFile(user());
  ASSERT_TRUE(catalogue.addCompositeMaterial(std::string(kvr::bounds::materialTable.maxLine, 'x'), "He", 0.1786));
  kvr::log::CaptureSink capture;
  EXPECT_FALSE(catalogue.saveUserCompositeMaterials());
  EXPECT_NE(catalogue.userFileFailure().find(" is kept as it is: with the changes it would hold a line of 64 kB, and a "
                                             "line of a material table is at most 64 kB."),
            std::string::npos)
      << catalogue.userFileFailure();
  EXPECT_EQ(kvr::test::readFile(user()), before);
}

// A user file the load refused (another kind of file, or one grown beyond any
// catalogue) holds what the catalogue does not: a later change is not saved
// over it, and the failure names the file and what to do.
TEST_F(Catalogue, AUserFileThatCouldNotBeReadIsNeverWrittenOver) {
  const std::string unread = "Friendly Name;Formula;Density\nMine;" + std::string(70000, 'H') + ";1\n";
  boost::filesystem::create_directories(boost::filesystem::path(user()).parent_path());
  kvr::test::writeFile(user(), unread);
  catalogue.loadCompositeMaterials(builtin(), user());
  ASSERT_TRUE(catalogue.addCompositeMaterial("Light gas", "He", 0.1786));
  EXPECT_FALSE(catalogue.saveUserCompositeMaterials());
  EXPECT_NE(catalogue.userFileFailure().find(user()), std::string::npos) << catalogue.userFileFailure();
  EXPECT_NE(catalogue.userFileFailure().find("Move it away"), std::string::npos);
  EXPECT_EQ(kvr::test::readFile(user()), unread);
  boost::filesystem::remove(user());
  catalogue.loadCompositeMaterials(builtin(), user());
  ASSERT_TRUE(catalogue.addCompositeMaterial("Noble gas", "Ar", 1.784));
  EXPECT_TRUE(catalogue.saveUserCompositeMaterials()) << "a file read again, or none, takes saves";
}

TEST_F(Catalogue, AUserFolderThatCannotBeMadeIsReported) {
  kvr::test::writeFile(temp.file("blocked"), "a file where the folder should be");
  catalogue.loadCompositeMaterials(builtin(), temp.file("blocked/elements/predefined_composite.csv"));
  kvr::log::CaptureSink capture;
  EXPECT_FALSE(catalogue.saveUserCompositeMaterials());
  EXPECT_TRUE(capture.contains("Failed to create root directory for target user cached elements csv file"));
  EXPECT_NE(catalogue.userFileFailure(), "");
  catalogue.loadCompositeMaterials(builtin(), user());
}

TEST_F(Catalogue, AddingAgainUnderACachedNameGivesTheNewDefinition) {
  ASSERT_TRUE(catalogue.addCompositeMaterial("Re-added", "H2O", 1000));
  ASSERT_TRUE(catalogue.removeCompositeMaterial("Re-added"));
  const auto again = catalogue.addCompositeMaterial("Re-added", "NaCl", 2160);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->name, "NaCl");
  EXPECT_EQ(again->getDensity(), 2160.0);
  EXPECT_EQ(catalogue.getMaterialFromFormula("", "Re-added"), again);
}

TEST_F(Catalogue, AddingAnInvalidFormulaLeavesCatalogueAndCacheWithoutIt) {
  kvr::log::CaptureSink capture;
  EXPECT_FALSE(catalogue.addCompositeMaterial("Bad one", "Xq", 1000));
  EXPECT_TRUE(capture.contains("Failed to create the composite material with the formula: Xq"));
  EXPECT_TRUE(capture.contains("can't add composite material Bad one with invalid formula Xq"));
  EXPECT_FALSE(catalogue.isCompositeMaterial("Bad one"));
  EXPECT_FALSE(catalogue.getMaterialFromFormula("", "Bad one")->isValid());
}

TEST_F(Catalogue, ThreadsAskingForOneNewFormulaShareOneMaterial) {
  std::vector<std::shared_ptr<CompositeMaterial>> got(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < got.size(); ++i)
    threads.emplace_back([&got, i, this] { got[i] = catalogue.getMaterialFromFormula("Ti6Al4V0.5"); });
  for (auto& t : threads) t.join();
  for (const auto& m : got) EXPECT_EQ(m, got.front());
  EXPECT_TRUE(got.front()->isValid());
}

}  // namespace
