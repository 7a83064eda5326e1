// The PSF page: the rows of each model, choosing a model, the width field,
// loading an empirical MTF file, the guard, and failures that must leave the
// World as it was.

#include "interface/worldWidget/PSFWidget.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <stdexcept>
#include <string>

#include "interface/widgets/SpinBox.h"
#include "interface/worldWidget/EditorTestSupport.h"

namespace {

using kvr::test::kRadiographChange;

using kvr::test::choose;
using kvr::test::field;
using kvr::test::typeInto;

// Must equal the title loadEmpiricalMtf gives its dialog, because the prepared answers name the
// dialog they are for.
const QString kCaption = "Open MTF File";

// Each test starts from a catalogue detector with a Lorentzian of 2 pixels. The page is not built
// by the fixture: its constructor reads the World, so a test first puts the World into the state
// it needs and then calls build().
class PSFPage : public kvr::test::EditorPageTest {
protected:
  std::unique_ptr<PSFWidget> page;

  PSFPage() {
    world.detector.name = "Catalogue detector";
    world.detector.mtf.setModel(MTF::Lorentzian, {2.0});
  }

  PSFWidget& build() {
    page = std::make_unique<PSFWidget>(&world);
    return *page;
  }
  QComboBox& models() { return field<QComboBox>(*page, "modelComboBox"); }
  SpinBox& fwhm() { return field<SpinBox>(*page, "fwhmSpinBox"); }
  QLineEdit& file() { return field<QLineEdit>(*page, "empiricalPSFFilePathLineEdit"); }
  // Asks isHidden and not isVisible, because most tests never show the page, and a child of an
  // unshown window counts as not visible whatever updateUI set.
  bool shows(const char* name) { return !field<QWidget>(*page, name).isHidden(); }

  // A CSV file in the project folder.
  QString csv(const std::string& name, const std::string& lines) {
    kvr::test::writeFile(dir.file(name), lines);
    return QString::fromStdString(dir.file(name));
  }

  // Looks for the three traces of an accepted change: another MTF, a cleared catalogue name and a
  // signal on the bus. The bus is checked for the whole test so far, so this fits tests in which
  // no change at all went through.
  void expectNothingChanged(const MTF& before) {
    EXPECT_TRUE(world.detector.mtf == before) << "model " << world.detector.mtf.model;
    EXPECT_EQ(world.detector.name, "Catalogue detector");
    EXPECT_TRUE(bus.emitted().isEmpty()) << bus.emitted().join(", ").toStdString();
  }
};

TEST_F(PSFPage, ListsTheFourModelsAndSetsTheWidthFieldUp) {
  build();
  QStringList entries;
  for (int i = 0; i < models().count(); ++i) {
    entries << models().itemText(i);
    EXPECT_TRUE(models().itemIcon(i).isNull());
    EXPECT_FALSE(models().itemData(i).isValid());
  }
  // The order matters as much as the texts: updateUI uses the model number as the list index, so
  // swapping two entries would show and choose the wrong model.
  EXPECT_EQ(entries, QStringList({"None", "Gaussian PSF", "Lorentzian/Cauchy MTF", "Empirical MTF"}));
  EXPECT_EQ(fwhm().unit(), "pixels");
  EXPECT_EQ(fwhm().minimum(), 0);
  EXPECT_EQ(fwhm().maximum(), 200);
  EXPECT_EQ(fwhm().digitBudget(), 4);
  EXPECT_EQ(fwhm().displayMode(), 0);
  EXPECT_EQ(fwhm().singleStep(), 0.1);
  EXPECT_EQ(fwhm().stepType(), QAbstractSpinBox::AdaptiveDecimalStepType);
  EXPECT_EQ(file().placeholderText(), "No file loaded: the previous curve is used");
  EXPECT_TRUE(file().isReadOnly());
}

TEST_F(PSFPage, ShowsALorentzianWithItsWidth) {
  build();
  EXPECT_EQ(models().currentText(), "Lorentzian/Cauchy MTF");
  EXPECT_EQ(fwhm().value(), 2);
  EXPECT_TRUE(shows("fwhmLabel"));
  EXPECT_TRUE(shows("fwhmSpinBox"));
  EXPECT_FALSE(shows("empiricalPSFFilePathLineEdit"));
  EXPECT_FALSE(shows("browseButton"));
  // Filling the list and the width while building must not count as an edit by the user.
  EXPECT_TRUE(bus.emitted().isEmpty());
}

// What the page must show for one model number. widthRow stands for the label and the spin box
// together, fileRow for the path field and the browse button.
struct RowsCase {
  int model;
  bool widthRow;
  bool fileRow;
};

// Found by GoogleTest through the argument's type, so a failing case is reported by its model
// number and not as raw bytes.
void PrintTo(const RowsCase& c, std::ostream* out) { *out << "model " << c.model; }

class ModelRows : public PSFPage, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(ModelRows, ShowOnlyTheRowsOfTheModel) {
  // The model is assigned directly and not through setModel, so the path below is just text to
  // show and no such file has to exist.
  world.detector.mtf.model = GetParam().model;
  world.detector.mtf.filename = "/data/mtf.csv";
  build();
  EXPECT_EQ(models().currentIndex(), GetParam().model);
  EXPECT_EQ(shows("fwhmLabel"), GetParam().widthRow);
  EXPECT_EQ(shows("fwhmSpinBox"), GetParam().widthRow);
  EXPECT_EQ(shows("empiricalPSFFilePathLineEdit"), GetParam().fileRow);
  EXPECT_EQ(shows("browseButton"), GetParam().fileRow);
  // updateUI fills the path field for the empirical model alone, so its text says nothing in the
  // other cases.
  if (GetParam().fileRow) {
    EXPECT_EQ(file().text(), "/data/mtf.csv");
  }
}

INSTANTIATE_TEST_SUITE_P(Models, ModelRows,
                         ::testing::Values(RowsCase{0, false, false}, RowsCase{1, true, false},
                                           RowsCase{2, true, false}, RowsCase{3, false, true}));

TEST_F(PSFPage, AnAnalyticModelWithoutParametersShowsZero) {
  world.detector.mtf.model = MTF::Gaussian;
  // With no parameter there is no first element to read, and updateUI must fall back to 0.0.
  world.detector.mtf.param.clear();
  build();
  EXPECT_EQ(fwhm().value(), 0);
}

TEST_F(PSFPage, AModelOutsideTheListStopsTheConstruction) {
  // -1 and 4 lie just outside the accepted range of 0 to 3 on either side; 7 lies further out.
  for (int model : {-1, 4, 7}) {
    world.detector.mtf.model = model;
    const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);  // where the stacks go
    kvr::log::CaptureSink log;
    try {
      // The exception comes from the updateUI call that ends the constructor, so the next line is
      // reached only when the model was wrongly accepted.
      PSFWidget refused(&world);
      ADD_FAILURE() << "model " << model << " was shown";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Unsupported PSF model type");
    }
    EXPECT_TRUE(log.contains("Unsupported PSF model type")) << "model " << model;
    EXPECT_TRUE(log.contains("Associated stack : ")) << "model " << model;
  }
}

TEST_F(PSFPage, UpdateUIFollowsAModelChangedBehindThePage) {
  build();
  world.detector.mtf.setModel(MTF::None, {2.0});
  // The test redraws the page itself after writing to the World directly; this path puts nothing
  // on the bus, as the last expectation confirms.
  page->updateUI(world);
  EXPECT_FALSE(shows("fwhmSpinBox"));
  EXPECT_FALSE(shows("fwhmLabel"));
  EXPECT_EQ(models().currentText(), "None") << "the list shows the World's model";
  world.detector.mtf.setModel(MTF::Gaussian, {4.5});
  page->updateUI(world);
  EXPECT_EQ(models().currentText(), "Gaussian PSF");
  EXPECT_EQ(fwhm().value(), 4.5);
  // An invalid model must also be refused by a page that is already built, not just during
  // construction.
  world.detector.mtf.model = 9;
  EXPECT_THROW(page->updateUI(world), std::runtime_error);
  EXPECT_TRUE(bus.emitted().isEmpty());
}

TEST_F(PSFPage, LogsItsCreationAndDestruction) { kvr::test::expectPageLog<PSFWidget>(world, "PSF widget"); }

// --- Choosing a model -----------------------------------------------------------

TEST_F(PSFPage, ChoosingNoneHidesTheRowsAndNotifiesOnce) {
  build();
  choose(models(), MTF::None);
  EXPECT_EQ(world.detector.mtf.model, MTF::None);
  // selectModel hands over the shown width for whichever model is chosen, so None still carries
  // the 2.0 although it has no curve.
  EXPECT_EQ(world.detector.mtf.param, std::vector<double>({2.0}));
  EXPECT_TRUE(world.detector.mtf.data.empty());
  EXPECT_EQ(world.detector.name, "");
  EXPECT_FALSE(shows("fwhmSpinBox"));
  EXPECT_FALSE(shows("browseButton"));
  EXPECT_EQ(bus.emitted(), kRadiographChange);
}

TEST_F(PSFPage, ChoosingGaussianComputesItsCurveFromTheShownWidth) {
  build();
  choose(models(), MTF::Gaussian);
  // Computed apart from the page: the width 2.0 has to travel from the World into the spin box and
  // back through selectModel for the two to be equal.
  MTF expected;
  expected.setModel(MTF::Gaussian, {2.0});
  EXPECT_TRUE(world.detector.mtf == expected);
  EXPECT_EQ(bus.emitted(), kRadiographChange);
}

TEST_F(PSFPage, EmpiricalWithoutAFileKeepsThePreviousCurve) {
  build();
  const std::vector<float> lorentzian = world.detector.mtf.data;
  // Without this the comparison below could pass on two empty curves.
  ASSERT_FALSE(lorentzian.empty());
  choose(models(), MTF::DataFile);
  EXPECT_EQ(world.detector.mtf.model, MTF::DataFile);
  EXPECT_EQ(world.detector.mtf.data, lorentzian);
  EXPECT_TRUE(shows("empiricalPSFFilePathLineEdit"));
  EXPECT_TRUE(shows("browseButton"));
  EXPECT_EQ(file().text(), "");
  EXPECT_EQ(file().placeholderText(), "No file loaded: the previous curve is used");
  EXPECT_EQ(bus.emitted(), kRadiographChange);
}

TEST_F(PSFPage, AModelWhoseFileFailsLeavesTheWorldAndTheList) {
  // The World holds the path while its model is still Lorentzian, so the file is first read when
  // the empirical model is chosen. Its single line is one short of the two a curve needs, and
  // setModel throws on the copy.
  world.detector.mtf.filename = csv("short.csv", "0;1\n");
  build();
  const MTF before = world.detector.mtf;
  dialogs.answerMessageBox(QMessageBox::Ok, "Error");
  choose(models(), MTF::DataFile);
  ASSERT_EQ(dialogs.asked().size(), 1u);
  EXPECT_TRUE(dialogs.asked()[0].text.startsWith("The MTF was not changed: MTF file "))
      << dialogs.asked()[0].text.toStdString();
  // The user's click had already moved the list to the empirical entry; the redraw after the
  // failure has to move it back.
  EXPECT_EQ(models().currentIndex(), MTF::Lorentzian);
  expectNothingChanged(before);
}

// --- The width field ----------------------------------------------------------------

TEST_F(PSFPage, TypedWidthRecomputesTheCurve) {
  build();
  typeInto(fwhm(), "3.5");
  MTF expected;
  // The width edit goes through setParameters, which must keep the Lorentzian model and recompute
  // its curve for 3.5 pixels.
  expected.setModel(MTF::Lorentzian, {3.5});
  EXPECT_TRUE(world.detector.mtf == expected);
  EXPECT_EQ(world.detector.name, "");
  EXPECT_EQ(bus.emitted(), kRadiographChange);
}

TEST_F(PSFPage, AWidthAbove200PixelsIsRefused) {
  build();
  const MTF before = world.detector.mtf;
  // 250 lies above the box's maximum of 200. The box falls back to 2 without an error dialog, and
  // no edit reaches the World.
  typeInto(fwhm(), "250");
  EXPECT_EQ(fwhm().value(), 2);
  expectNothingChanged(before);
}

// --- Loading a file ---------------------------------------------------------------------

class PSFFile : public PSFPage {
protected:
  // Sets the number alone: the curve is still the Lorentzian one and no file is named, which is
  // the state after choosing the empirical model without a file.
  PSFFile() { world.detector.mtf.model = MTF::DataFile; }

  // Clicks the real button, so the connection made in the constructor is tested too. The slot runs
  // inside click(), which is why the dialog answers must be prepared before this call.
  void load() { field<QPushButton>(*page, "browseButton").click(); }
};

TEST_F(PSFFile, AValidFileBecomesTheCurve) {
  build();
  const QString path = csv("mtf.csv", "0;1\n0.25;0.5\n");
  dialogs.answerOpenFile(path, kCaption);
  load();
  // One dialog means the file chooser alone: neither an error box nor a guard question followed
  // it.
  ASSERT_EQ(dialogs.asked().size(), 1u);
  EXPECT_EQ(dialogs.asked()[0].file.filter, "CSV (*.csv)");
  EXPECT_EQ(dialogs.asked()[0].file.directory, "");
  EXPECT_EQ(dialogs.asked()[0].file.parent, page.get());
  const MTF& mtf = world.detector.mtf;
  EXPECT_EQ(mtf.filename, path);
  EXPECT_EQ(mtf.data, std::vector<float>({1.0f, 0.5f}));
  EXPECT_EQ(mtf.Fs, 0.25);
  EXPECT_EQ(mtf.model, MTF::DataFile);
  EXPECT_EQ(file().text(), path);
  EXPECT_EQ(world.detector.name, "");
  EXPECT_EQ(bus.emitted(), kRadiographChange);
}

TEST_F(PSFFile, AOneLineFileShowsTheErrorAndChangesNothing) {
  world.detector.mtf.filename = "";
  build();
  const MTF before = world.detector.mtf;
  const QString path = csv("one.csv", "0;1\n");
  dialogs.answerOpenFile(path, kCaption);
  dialogs.answerMessageBox(QMessageBox::Ok, "Error");
  load();
  // The file chooser is entry 0 and the error box entry 1. The file opens, so it passes the first
  // check and fails later, in loadFile.
  ASSERT_EQ(dialogs.asked().size(), 2u);
  const dialogs::MessageBoxRequest& box = dialogs.asked()[1].messageBox;
  EXPECT_EQ(box.text, "The MTF was not changed: MTF file " + path +
                          " doesn't contain enough lines. It should contain at least 2 lines.");
  EXPECT_EQ(box.buttons, QMessageBox::Ok);
  EXPECT_EQ(box.parent, nullptr);
  // The new name was set on the copy before the load failed, so it must not show up in the field.
  EXPECT_EQ(file().text(), "");
  expectNothingChanged(before);
}

TEST_F(PSFFile, AnUnreadableFileSaysSoAndChangesNothing) {
  build();
  const MTF before = world.detector.mtf;
  // The first path does not exist and the second is the folder itself, which exists but is no
  // regular file. Both must stop at the opening check, before an MTF is copied.
  for (const QString& path : {QString::fromStdString(dir.file("missing.csv")), QString::fromStdString(dir.file("."))}) {
    dialogs.answerOpenFile(path, kCaption);
    dialogs.answerMessageBox(QMessageBox::Ok);
    load();
  }
  // Each path asks twice, first for the file and then with the warning, so the warnings are
  // entries 1 and 3.
  ASSERT_EQ(dialogs.asked().size(), 4u);
  for (int i : {1, 3}) {
    EXPECT_EQ(dialogs.asked()[i].text, "Couldn't open file.");
    EXPECT_EQ(dialogs.asked()[i].title, "");
    EXPECT_EQ(dialogs.asked()[i].messageBox.parent, nullptr);
  }
  expectNothingChanged(before);
}

TEST_F(PSFFile, NoFileChosenChangesNothing) {
  build();
  const MTF before = world.detector.mtf;
  // An empty path is what a cancelled file dialog returns.
  dialogs.answerOpenFile("", kCaption);
  load();
  expectNothingChanged(before);
}

// --- The guard ------------------------------------------------------------------------------

TEST_F(PSFPage, RefusedGuardLeavesTheWorldAndPutsTheFieldsBack) {
  // Stored radiographs are what makes the World's change ask for consent, so they must be there
  // before the first edit.
  writeStoredRadiographs();
  build();
  const MTF before = world.detector.mtf;
  dialogs.answerMessageBox(QMessageBox::Cancel, kvr::test::kProjectionsGuardTitle);
  choose(models(), MTF::Gaussian);
  EXPECT_EQ(models().currentIndex(), MTF::Lorentzian);
  // The question returns with each change, so the second attempt needs an answer of its own. The
  // model is Lorentzian again by now, and the 5 typed must give way to the 2 the World holds.
  dialogs.answerMessageBox(QMessageBox::Cancel, kvr::test::kProjectionsGuardTitle);
  typeInto(fwhm(), "5");
  EXPECT_EQ(fwhm().value(), 2);
  expectNothingChanged(before);
}

// The file chosen is read first; the question comes with the change it makes.
TEST_F(PSFFile, AFileDeclinedAtTheQuestionChangesNothing) {
  writeStoredRadiographs();
  build();
  const MTF before = world.detector.mtf;
  dialogs.answerOpenFile(csv("mtf.csv", "0;1\n0.25;0.5\n"), kCaption);
  dialogs.answerMessageBox(QMessageBox::Cancel, kvr::test::kProjectionsGuardTitle);
  load();
  // The order shows that the file was chosen before the question came, and that reading it raised
  // no error box in between.
  EXPECT_EQ(dialogs.askedTitles(), QStringList({kCaption, kvr::test::kProjectionsGuardTitle}));
  expectNothingChanged(before);
  // Declining must also leave the stored projections on disk.
  EXPECT_TRUE(world.hasProjectionFiles());
}

TEST_F(PSFPage, AcceptedGuardLetsTheModelThrough) {
  writeStoredRadiographs();
  build();
  // The same choice as in the refused case, answered with Ok: now the model must arrive and be
  // announced.
  dialogs.answerMessageBox(QMessageBox::Ok, kvr::test::kProjectionsGuardTitle);
  choose(models(), MTF::Gaussian);
  EXPECT_EQ(world.detector.mtf.model, MTF::Gaussian);
  EXPECT_EQ(bus.emitted(), kRadiographChange);
}

// --- Language ------------------------------------------------------------------------------


TEST_F(PSFPage, ALanguageChangeTranslatesTheFormAndKeepsTheList) {
  build();
  page->show();
  kvr::test::BracketTranslator translator("PSFForm");
  const QGroupBox& group = field<QGroupBox>(*page, "psfGroupBox");
  QCoreApplication::installTranslator(&translator);
  // The language change reaches the page through the event loop, so the title is waited for and
  // not compared at once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return group.title() == "[Point Spread Function]"; })) << group.title().toStdString();
  EXPECT_EQ(field<QLabel>(*page, "modelLabel").text(), "[Model:]");
  // The entries are added by the constructor and not by the form, so translating the form must
  // neither drop nor double them, nor move the selection.
  EXPECT_EQ(models().count(), 4);
  EXPECT_EQ(models().currentText(), "Lorentzian/Cauchy MTF");
  // Removing the translator is a language change of its own, and the title has to return to the
  // source text.
  QCoreApplication::removeTranslator(&translator);
  EXPECT_TRUE(QTest::qWaitFor([&] { return group.title() == "Point Spread Function"; }));
}

}  // namespace
