// The records' words in the user's language: without a catalogue the
// console's very words; with the program's French catalogue, every reason a
// real record check gives and every series a folder offers reads in French,
// its file names and numbers kept.

#include "interface/document/RecordWords.h"

#include "interface/document/FrenchCatalogue_test.h"
#include "common/image/InputKinds.h"
#include "common/image/MadeFrom.h"
#include "common/testsupport/TempDir.h"
#include "runs/ProjectionSeries.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = boost::filesystem;

using document::test::French;

// Words of the English forms that no French sentence holds.
const QRegularExpression kEnglish(
    "\\b(made|from|other|record|cannot|changed|gone|among|scatter|merge|without|with|then|"
    "now|list|read|opened|folder|named|pipe|link|setting|settings|incomplete|radiographs)\\b");

// Replaces what the file held. The stream is a temporary, closed at the end of the statement, so
// the text is written out before the next step looks at the file.
void write(const fs::path& file, const std::string& text) { std::ofstream(file.string()) << text; }

// A made file "out.raw" from two radiographs, with its record, in a folder of its own.
struct MadeCase : kvr::test::TempDir {
  // The base class is built before these members, so file() can be used in their initialisers.
  fs::path in1 = file("proj_0000.tif"), in2 = file("proj_0001.tif"), out = file("out.raw");
  fs::path record = kvr::recordPathOf(file("out.raw"));
  MadeCase() {
    write(in1, "a");
    write(in2, "b");
    write(out, "made");
    // Comes last, when the three files exist. Each row then starts from a matching record and
    // spoils one thing.
    kvr::writeRecord(record, now());
  }
  // What the file would be made from today, to be held against the record on disk. The default
  // setting is the one recorded; a row passes "2" to differ.
  kvr::MadeFrom now(const std::string& setting = "1") const {
    kvr::MadeFrom made;
    made.setting("apodization", setting).inputs(kvr::inputs::kRadiographs, {in1, in2}).output(out);
    return made;
  }
  std::string reason(const kvr::MadeFrom& made) const { return kvr::checkRecord(record, made).reason; }
};

struct ReasonRow {
  const char* name;
  std::function<std::string(MadeCase&)> reason;
  const char* file;  // a name the French keeps; empty: none
};

const ReasonRow kReasons[] = {
    {"no record", [](MadeCase& c) { fs::remove(c.record); return c.reason(c.now()); }, ""},
    {"unreadable record", [](MadeCase& c) { write(c.record, "garbled"); return c.reason(c.now()); }, "out.raw.key"},
    {"a pipe at the record",
     [](MadeCase& c) {
       // The old record has to go first: mkfifo fails on a path that exists.
       fs::remove(c.record);
       ::mkfifo(c.record.c_str(), 0600);
       // Nothing writes to the pipe, so a check that opened it for a plain blocking read would
       // hang here.
       return c.reason(c.now());
     },
     "out.raw.key"},
    {"another setting", [](MadeCase& c) { return c.reason(c.now("2")); }, "apodization"},
    {"an input changed", [](MadeCase& c) { write(c.in2, "bb"); return c.reason(c.now()); }, "proj_0001.tif"},
    {"an input gone",
     [](MadeCase& c) {
       // One radiograph against the two recorded. The row expects no file name in the answer.
       kvr::MadeFrom now;
       now.setting("apodization", "1").inputs(kvr::inputs::kRadiographs, {c.in1}).output(c.out);
       return c.reason(now);
     },
     ""},
    {"another input",
     [](MadeCase& c) {
       // The same two files in the other order: the counts agree, so the difference lies in the
       // places. The name expected is the one now listed first.
       kvr::MadeFrom now;
       now.setting("apodization", "1").inputs(kvr::inputs::kRadiographs, {c.in2, c.in1}).output(c.out);
       return c.reason(now);
     },
     "proj_0001.tif"},
    {"the made file changed", [](MadeCase& c) { write(c.out, "other"); return c.reason(c.now()); }, "out.raw"},
    {"the made file gone", [](MadeCase& c) { fs::remove(c.out); return c.reason(c.now()); }, "out.raw"},
};

// GoogleTest finds this by the argument's namespace and prints the row's name in place of its raw
// bytes.
void PrintTo(const ReasonRow& row, std::ostream* os) { *os << row.name; }

class RecordReasons : public ::testing::TestWithParam<ReasonRow> {};

TEST_P(RecordReasons, AreTheConsolesWordsWithoutACatalogueAndFrenchWithIt) {
  MadeCase made;
  const std::string english = GetParam().reason(made);
  ASSERT_FALSE(english.empty()) << "the check found the file current";
  // A text of no known form passes this too, since it comes back unchanged; the search for English
  // words below is what catches a missing form.
  EXPECT_EQ(RecordWords::reason(english).toStdString(), english);
  const French french;
  ASSERT_TRUE(french.loaded());
  const QString said = RecordWords::reason(english);
  EXPECT_FALSE(kEnglish.match(said).hasMatch()) << english << " -> " << said.toStdString();
  // An empty name is contained in any text, so rows without a file pass here.
  EXPECT_TRUE(said.contains(GetParam().file)) << said.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Checks, RecordReasons, ::testing::ValuesIn(kReasons),
                         [](const auto& info) {
                           // Test names may not hold spaces: "no record" becomes "no_record". Row
                           // names must still differ after this.
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST(RecordSeries, EverySeriesAFolderOffersIsFrenchWithTheCatalogue) {
  using Merge = runs::ProjectionSeries::Merge;
  const struct {
    const char* name;
    bool withScatter;
    Merge merge;
    std::string stale;
  } rows[] = {
      {"with scatter", true, Merge::Taken, ""},
      {"scatter off", false, Merge::Off, ""},
      {"merge incomplete", false, Merge::Incomplete, ""},
      {"merge of other radiographs", false, Merge::OtherRadiographs,
       "made from other radiographs: proj_0003.tif has changed"},
      {"merge not taken", false, Merge::NotTaken, "no record of what it was made from"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    runs::ProjectionSeries series;
    series.withScatter = row.withScatter;
    series.merge = row.merge;
    series.staleMerge = row.stale;
    series.projections.addPath("/p/proj_0000.tif");
    // Taken from the series itself, not copied here, so new wording without a matching form fails
    // the French check.
    const std::string english = series.description();
    EXPECT_EQ(RecordWords::series(english).toStdString(), english);
    // Lives for one round only: the next row's first check expects the English words again.
    const French french;
    ASSERT_TRUE(french.loaded());
    const QString said = RecordWords::series(english);
    EXPECT_FALSE(kEnglish.match(said).hasMatch()) << english << " -> " << said.toStdString();
  }
}

// A later version's text, of no form known here, is shown as it stands.
TEST(RecordSeries, ATextOfNoKnownFormStaysAsItIs) {
  // With the catalogue in place, unchanged text shows that no form fitted; without it a known form
  // would read English too.
  const French french;
  EXPECT_EQ(RecordWords::reason("made on another moon"), "made on another moon");
  EXPECT_EQ(RecordWords::series("Projections of a later kind"), "Projections of a later kind");
}

}  // namespace
