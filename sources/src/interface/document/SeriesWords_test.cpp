// A folder's state in the user's language: without a catalogue the console's
// very words, with the program's French catalogue every phrase in French.

#include "interface/document/SeriesWords.h"

#include "interface/document/FrenchCatalogue_test.h"
#include "runs/SeriesText.h"
#include "runs/SeriesTextCases_test.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using runs::test::SeriesTextCase;

// Holds nothing itself: it only ties the tests below to the shared cases, each of which runs as a
// test of its own.
class SeriesWordsOf : public ::testing::TestWithParam<SeriesTextCase> {};

TEST_P(SeriesWordsOf, AreTheConsolesWordsWithoutACatalogue) {
  // The same case is put to the translated words and to the console's own text, so a change of
  // wording on one side alone fails here. Without a catalogue, tr returns its source text.
  const SeriesState state = runs::test::stateOf(GetParam());
  EXPECT_EQ(SeriesWords::of(state).toStdString(), GetParam().english);
  EXPECT_EQ(runs::seriesStateText(state), GetParam().english);
}

using document::test::French;

// The French of a few states, as the catalogue gives it; every other state
// says no word of its English.
const std::map<std::string, QString> kFrench = {
    {"InterruptedReRun", QString::fromUtf8("315 radiographies de la simulation de 14:02 à 80 kV, 405 d'une simulation "
                                           "précédente\u00a0; la simulation a été interrompue")},
    {"ADarkImageGone", QString::fromUtf8("4 radiographies de la simulation de 14:02 à 80 kV, 1 sur 2 images de "
                                         "référence de cette simulation, 1 modifiées depuis, 0 sur 1 image de noir "
                                         "de cette simulation")},
    {"ProgramEndedOverASpectrum",
     QString::fromUtf8("0 radiographies de la simulation de 14:02 avec le spectre spectre.txt, 2 d'une simulation "
                       "précédente\u00a0; la simulation ne s'est pas terminée (son programme a été arrêté)")},
    {"BeingWritten", QString::fromUtf8("en cours d'écriture par Pelorix_cmd, process 41 on host lab, 153 images pour "
                                       "l'instant")},
};

TEST_P(SeriesWordsOf, AreFrenchWithTheFrenchCatalogue) {
  const French french;
  // Without the catalogue the phrases would stay English and every check below would fail for the
  // wrong reason, so the test stops here and names the file.
  ASSERT_TRUE(french.loaded()) << "the build's catalogue " PELORIX_RESOURCES_DIR "/i18n/fr.qm";
  const QString said = SeriesWords::of(runs::test::stateOf(GetParam()));
  // The lookup goes by the case's name, so a renamed case needs its key in kFrench renamed too. A
  // case without an entry is held only to the word checks that follow.
  const auto known = kFrench.find(GetParam().name);
  if (known != kFrench.end()) EXPECT_EQ(said, known->second);
  // No English phrase is left (the record's and the lock's own words aside).
  for (const char* english : {" of ", " run", "radiograph ", "radiographs", "image of", "images of", "expected",
                              "earlier", "changed", "being written", "so far", "cannot be read:", "its record"})
    EXPECT_FALSE(said.contains(QLatin1String(english))) << said.toStdString() << " holds \"" << english << "\"";
  // A state that says nothing in English has to say nothing in French, and one that says something
  // must not come out empty.
  EXPECT_EQ(said.isEmpty(), std::string(GetParam().english).empty()) << said.toStdString();
}

// The case's name becomes part of the test's name, so it has to be unique and made of letters,
// digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(States, SeriesWordsOf, ::testing::ValuesIn(runs::test::seriesTextCases()),
                         [](const ::testing::TestParamInfo<SeriesTextCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

using runs::test::NoSeriesTextCase;

// A fixture of its own, because its parameter is another type of case: the reasons a
// reconstruction does not start.
class SeriesWordsNoSeries : public ::testing::TestWithParam<NoSeriesTextCase> {};

TEST_P(SeriesWordsNoSeries, AreTheDesktopsSourceTextsWithoutACatalogue) {
  // The expected text comes from desktopOf rather than from the console's text, since the desktop
  // names its Projections tab as the place to run the simulation again.
  EXPECT_EQ(SeriesWords::noSeries(runs::test::noSeriesOf(GetParam())).toStdString(), runs::test::desktopOf(GetParam()));
}

TEST_P(SeriesWordsNoSeries, AreFrenchWithTheFrenchCatalogue) {
  const French french;
  // Checked first for the same reason as above: English left over from a catalogue that did not
  // load would look like missing translations.
  ASSERT_TRUE(french.loaded()) << "the build's catalogue " PELORIX_RESOURCES_DIR "/i18n/fr.qm";
  const QString said = SeriesWords::noSeries(runs::test::noSeriesOf(GetParam()));
  // No English phrase is left; the folder and the images keep their names.
  for (const char* english : {"The projections folder", " holds ", " run", "record", "Delete", "Please", "again"})
    EXPECT_FALSE(said.contains(QLatin1String(english))) << said.toStdString() << " holds \"" << english << "\"";
  // Guards the placeholder: a translation that dropped the folder's %1 could pass the word checks
  // and still not tell the user which folder is meant.
  EXPECT_TRUE(said.contains("/p/projections")) << said.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Refusals, SeriesWordsNoSeries, ::testing::ValuesIn(runs::test::noSeriesTextCases()),
                         [](const ::testing::TestParamInfo<NoSeriesTextCase>& info) {
                           // Copied into a std::string because the generator has to return one.
                           return std::string(info.param.name);
                         });

}  // namespace
