// The detector assembly page and its name dialog: the list without a custom
// entry, choosing a whole assembly, adding the World's assembly under a new
// name, deleting user entries, the guard, and the list following the World.

#include "interface/worldWidget/DetectorWidget.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTest>

#include <boost/filesystem/operations.hpp>

#include <memory>
#include <string>

#include "interface/document/ProjectDocument.h"
#include "interface/worldWidget/CatalogueTestSupport.h"
#include "interface/worldWidget/DetectorTypeWidget.h"
#include "world/records/CatalogueFolders.h"
#include "world/World.h"

namespace {

using namespace kvr::test;

// The tests look this catalogue entry up by its exact name and expect it to be built in, since
// expectEntry is given removable = false for it.
const std::string kMicroscope = "Microscope 10x LuAG 20um";
const char* const kDetectors = catalogue::kDetectorsFolder;
const QString kSaveDetector = "Save detector";

// The name dialog as the user fills it: types each text in turn, pressing
// OK after each, then Cancel when the dialog is still open.
std::function<void(QDialog&)> typeNames(QStringList names) {
  // The names are captured by value because the dialog runs this later, when a click opens it and
  // the argument list is already gone.
  return [names](QDialog& dialog) {
    auto& edit = *dialog.findChild<QLineEdit*>("typeLineEdit");
    for (const QString& name : names) {
      edit.selectAll();
      // Clearing by key matters for an empty name: keyClicks with "" types nothing, so without the
      // Delete the previous text would be tried again.
      QTest::keyClick(&edit, Qt::Key_Delete);
      QTest::keyClicks(&edit, name);
      dialog.findChild<QPushButton*>("okButton")->click();
      // A refused name leaves the result short of Accepted, so the loop goes on to the next one.
      // With {"", "Default"}, both refused, OK is pressed twice and then Cancel.
      if (dialog.result() == QDialog::Accepted) return;
    }
    dialog.findChild<QPushButton*>("cancelButton")->click();
  };
}

// Holds the page under test. A test prepares the World and the catalogue first, then calls
// build(); the accessors below dereference the page and must not be used before that.
class DetectorPage : public CataloguePageTest {
protected:
  std::unique_ptr<DetectorWidget> page;

  DetectorWidget& build() {
    // On a second call the new page is constructed before the old one is destroyed, so for a
    // moment both exist on the same World.
    page = std::make_unique<DetectorWidget>(&world);
    return *page;
  }
  static const Detector& catalogued(const std::string& name) {
    return DataBase<Detector>::getInstance().getElement(name);
  }
  QComboBox& list() { return field<QComboBox>(*page, "typeComboBox"); }
  QPushButton& add() { return field<QPushButton>(*page, "addDetectorButton"); }
  QPushButton& remove() { return field<QPushButton>(*page, "removeDetectorButton"); }
  // Gives -1 for an absent name. The item text is the bare name: a user entry is drawn as "Bench
  // (user)" but found as "Bench".
  int entry(const std::string& name) { return list().findText(QString::fromStdString(name)); }
  Detector userDetector(const std::string& name) {
    // Starting from a catalogue record fills every piece of the assembly; only the name and
    // thickness are then its own. An empty name gives an assembly that is not yet an entry, as the
    // adding tests need.
    Detector d = catalogued(kMicroscope);
    d.name = name;
    d.thickness = 5e-5;
    return d;
  }

  void expectNoEntry() {
    EXPECT_EQ(list().currentIndex(), -1);
    EXPECT_EQ(list().currentText(), "");
    EXPECT_TRUE(add().isEnabled());
    // isHidden() tells whether the button itself was hidden. isVisible() would be false for every
    // button here, because most tests never show the page.
    EXPECT_TRUE(remove().isHidden());
  }
  void expectEntry(const std::string& name, bool removable) {
    EXPECT_EQ(list().currentText().toStdString(), name);
    // Adding is offered only while the World's assembly matches no entry, so this is the reverse
    // of the check in expectNoEntry().
    EXPECT_FALSE(add().isEnabled());
    EXPECT_EQ(remove().isHidden(), !removable);
  }
};

// --- The list ------------------------------------------------------------------------------

TEST_F(DetectorPage, ANewProjectShowsNoEntry) {
  addUserEntry(userDetector("Bench"));
  build();
  expectNoEntry();
  QStringList expected;
  // The argument false leaves user entries out, which is why "Bench (user)" is appended by hand,
  // after the built-in ones.
  for (const std::string& name : DataBase<Detector>::getInstance().getElementNames(false))
    expected << QString::fromStdString(name);
  expected << "Bench (user)";
  // At least two built-in entries besides the user's one; with fewer, the comparison of the order
  // would prove little.
  ASSERT_GE(expected.size(), 3);
  EXPECT_EQ(entriesAsShown(list()), expected);
  for (int i = 0; i < list().count(); ++i) EXPECT_FALSE(list().itemData(i, Qt::ToolTipRole).isValid());
  EXPECT_FALSE(list().hasFrame());
  // className() names the object's actual class, so a delegate subclass declared with Q_OBJECT
  // would fail here.
  EXPECT_EQ(QString(list().itemDelegate()->metaObject()->className()), "QStyledItemDelegate");
  EXPECT_EQ(add().toolTip(), "Add a detector");
  EXPECT_TRUE(bus.emitted().isEmpty());
}

TEST_F(DetectorPage, AnAssemblyTheCatalogueDoesNotHoldShowsNoEntry) {
  // The record is put into the World only, never into the catalogue, so no entry carries its name.
  world.detector = userDetector("Made with another catalogue");
  build();
  expectNoEntry();
}

TEST_F(DetectorPage, ACatalogueAssemblyShowsItsEntry) {
  addUserEntry(userDetector("Bench"));
  world.detector = catalogued(kMicroscope);
  build();
  expectEntry(kMicroscope, false);
  world.detector = catalogued("Bench");
  build();
  expectEntry("Bench", true);
}

// --- Choosing -------------------------------------------------------------------------------

TEST_F(DetectorPage, ChoosingAnEntryReplacesEveryPieceAtOnce) {
  // The World starts with a position of its own; the pos_x comparison below then shows that a
  // choice writes the position too.
  world.detector.pos_x = 0.01;
  build();
  choose(list(), entry(kMicroscope));
  const Detector& chosen = catalogued(kMicroscope);
  EXPECT_TRUE(world.detector == chosen);
  EXPECT_EQ(world.detector.pos_x, chosen.pos_x);
  EXPECT_TRUE(world.detector.lens == chosen.lens);
  EXPECT_TRUE(world.detector.screen == chosen.screen);
  EXPECT_TRUE(world.detector.scintillator == chosen.scintillator);
  EXPECT_EQ(world.detector.thickness, chosen.thickness);
  EXPECT_TRUE(world.detector.mtf == chosen.mtf);
  expectEntry(kMicroscope, false);
  // The recorder adds one string for each edit that makes results stale. A page that changed lens,
  // screen and scintillator in separate edits would leave several strings, not this single one.
  EXPECT_EQ(bus.emitted(), kRadiographChange);
}

TEST_F(DetectorPage, BuiltInEntriesNeverShowTheRemoveButton) {
  build();
  for (const std::string& name : DataBase<Detector>::getInstance().getElementNames(false)) {
    choose(list(), entry(name));
    expectEntry(name, false);
  }
}

TEST_F(DetectorPage, ARefusedChoiceGoesBackToTheWorldsEntry) {
  // Without a stored series a change has nothing to make stale and the guard would not ask.
  writeStoredRadiographs();
  build();
  const Detector before = world.detector;
  // Answers are queued before the action, because the box opens and must be answered inside
  // choose().
  dialogs.answerMessageBox(QMessageBox::Cancel, kProjectionsGuardTitle);
  choose(list(), entry(kMicroscope));
  // choose() had already moved the list to the refused entry, so the page has to set it back to -1
  // itself.
  expectNoEntry();
  world.detector = catalogued("Default");
  // The World was changed in place, so the series is written again to belong to the new assembly;
  // otherwise the next choice would not be judged against matching radiographs.
  writeStoredRadiographs();
  page->updateUI(world);
  dialogs.answerMessageBox(QMessageBox::Cancel, kProjectionsGuardTitle);
  choose(list(), entry(kMicroscope));
  expectEntry("Default", false);
  EXPECT_TRUE(world.detector == catalogued("Default"));
  EXPECT_EQ(dialogs.asked().size(), 2u);
  EXPECT_TRUE(bus.emitted().isEmpty());
}

// --- Adding ---------------------------------------------------------------------------------------

TEST_F(DetectorPage, AddingAppendsTheAssemblyUnderItsNewName) {
  world.detector = userDetector("");
  build();
  dialogs.answerDialog(typeNames({"Bench assembly"}), kSaveDetector);
  add().click();
  EXPECT_EQ(world.detector.name, "Bench assembly");
  Detector expected = userDetector("Bench assembly");
  EXPECT_TRUE(catalogued("Bench assembly") == expected);
  EXPECT_TRUE(DataBase<Detector>::getInstance().isUserElement("Bench assembly"));
  // The entry's file is its name with ".json" appended, which is why names unfit for a file are
  // refused in the next test.
  EXPECT_EQ(userFiles(kDetectors), QStringList{"Bench assembly.json"});
  EXPECT_EQ(entriesAsShown(list()).last(), "Bench assembly (user)");
  EXPECT_EQ(list().currentIndex(), list().count() - 1);
  expectEntry("Bench assembly", true);
  EXPECT_TRUE(bus.emitted().isEmpty()) << "a name";
}

TEST_F(DetectorPage, TheNameDialogRefusesEmptyUsedAndUnsafeNames) {
  build();
  const int entries = list().count();
  // One dialog and four boxes make five questions: asked()[0] is the name dialog, and [1] to [4]
  // are the refusals in the order the names were typed.
  dialogs.answerDialog(typeNames({"", "Default", "../evil", "a/b"}), kSaveDetector)
      .answerMessageBox(QMessageBox::Ok, "Error")
      .answerMessageBox(QMessageBox::Ok, "Error")
      .answerMessageBox(QMessageBox::Ok, "Invalid name")
      .answerMessageBox(QMessageBox::Ok, "Invalid name");
  add().click();
  // An assertion, not an expectation: the indexed reads below need all five entries.
  ASSERT_EQ(dialogs.asked().size(), 5u);
  EXPECT_EQ(dialogs.asked()[1].text, "No detector name chosen.");
  EXPECT_EQ(dialogs.asked()[1].messageBox.parent, nullptr);
  EXPECT_EQ(dialogs.asked()[2].text, "Detector name Default already used.");
  EXPECT_TRUE(dialogs.asked()[3].text.startsWith("The name ../evil cannot be used as a file name"));
  EXPECT_EQ(list().count(), entries);
  EXPECT_EQ(userFiles(kDetectors), QStringList());
  // Looks one level above the detectors' folder, where a file would land if "../evil" were joined
  // to the path.
  EXPECT_FALSE(boost::filesystem::exists(users.path() / "evil.json"));
  EXPECT_TRUE(world.detector == Detector());
  expectNoEntry();
  EXPECT_TRUE(bus.emitted().isEmpty());
}

TEST_F(DetectorPage, TheNameDialogStartsEmptyAndWritesTheRecordAsTheUserTypes) {
  Detector record = userDetector("Old name");
  // The dialog keeps a pointer to the record and writes to it while the user types, so the record
  // must outlive it.
  DetectorTypeWidget dialog(&record);
  EXPECT_EQ(dialog.windowTitle(), kSaveDetector);
  auto& edit = *dialog.findChild<QLineEdit*>("typeLineEdit");
  EXPECT_EQ(edit.text(), "");
  EXPECT_EQ(edit.font().pointSize(), 7);
  QTest::keyClicks(&edit, "New");
  // Checked before OK is pressed: the name is in the record without any confirmation, so a caller
  // cannot take the record's name as accepted until the dialog's result says so.
  EXPECT_EQ(record.name, "New");
  dialog.findChild<QPushButton*>("okButton")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(DetectorPage, AFailedAddSaysSoAndChangesNothing) {
  build();
  // A name the dialog accepts but the catalogue cannot save, so the failure comes after the dialog
  // has closed.
  const std::string unsavable = unsavableName(catalogue::kDetectorsFolder, "Bench detector");
  dialogs.answerDialog(typeNames({QString::fromStdString(unsavable)}), kSaveDetector)
      .answerMessageBox(QMessageBox::Ok);
  add().click();
  const auto& box = dialogs.asked().back();
  EXPECT_EQ(box.text.toStdString(), "Failed to add detector: " + unsavable + kUnsavable);
  EXPECT_EQ(box.title, "");
  EXPECT_EQ(box.messageBox.parent, nullptr);
  EXPECT_EQ(world.detector.name, "");
  expectNoEntry();
  EXPECT_TRUE(bus.emitted().isEmpty());
}

// A name is no change of what the radiographs were computed from: naming the
// assembly, and undoing the naming, asks nothing and deletes nothing.
TEST_F(DetectorPage, NamingOverStoredRadiographsAsksNothingAndDeletesNothing) {
  writeStoredRadiographs();
  // A listing taken before the naming, compared at the end to show that no file was removed or
  // added.
  const QStringList stored = filesBelowTestFolder();
  World& w = world;
  w.projectLoaded = true;
  w.detector = userDetector("");
  document.recordState();
  // Cleared so that the isModified() check below can only be satisfied by the naming.
  document.setModified(false);
  DetectorWidget named(&w);
  dialogs.answerDialog(typeNames({"Bench assembly"}), kSaveDetector);

  field<QPushButton>(named, "addDetectorButton").click();
  EXPECT_EQ(dialogs.askedTitles(), QStringList{kSaveDetector});
  EXPECT_EQ(w.detector.name, "Bench assembly");
  EXPECT_TRUE(DataBase<Detector>::getInstance().isUserElement("Bench assembly"));
  EXPECT_TRUE(bus.emitted().isEmpty());
  EXPECT_TRUE(document.isModified()) << "the name is saved with the project";

  document.recordState();
  ASSERT_TRUE(document.stepHistory(-1));
  EXPECT_EQ(w.detector.name, "");
  EXPECT_EQ(dialogs.askedTitles(), QStringList{kSaveDetector}) << "nor does its undo ask";
  // Removals run apart from the edit that asks for them; comparing the folder before they end
  // could miss a deletion still to come.
  ASSERT_TRUE(document.waitForRemovals(5000));
  EXPECT_EQ(filesBelowTestFolder(), stored);
}

// --- Deleting -------------------------------------------------------------------------------------------

class DetectorDelete : public DetectorPage {
protected:
  DetectorDelete() {
    // Both entries exist before any page is built, so a test can set the World to either through
    // catalogued().
    addUserEntry(userDetector("Bench A"));
    addUserEntry(userDetector("Bench B"));
  }
  void answerYes() { dialogs.answerMessageBox(QMessageBox::Yes, "Warning"); }
};

TEST_F(DetectorDelete, TheFirstEntryBecomesTheWorldsAssembly) {
  world.detector = catalogued("Bench B");
  build();
  answerYes();
  remove().click();
  const auto& question = dialogs.asked()[0].messageBox;
  EXPECT_EQ(question.text, "Do you really want to delete the detector: Bench B");
  EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(question.parent, page.get());
  EXPECT_FALSE(DataBase<Detector>::getInstance().hasElement("Bench B"));
  EXPECT_EQ(userFiles(kDetectors), QStringList{"Bench A.json"});
  EXPECT_EQ(entry("Bench B"), -1);
  EXPECT_EQ(list().currentIndex(), 0);
  // The name is read from the list, so the test does not depend on which entry sorts first or
  // whether that one is built in.
  const std::string first = list().itemText(0).toStdString();
  EXPECT_TRUE(world.detector == catalogued(first));
  expectEntry(first, DataBase<Detector>::getInstance().isUserElement(first));
  EXPECT_EQ(bus.emitted(), kRadiographChange);
}

TEST_F(DetectorDelete, AfterTheLastEntryTheWorldKeepsItsAssembly) {
  // A folder that does not exist yields no built-in entries, leaving only the two user ones.
  // Removing "Bench A" directly then makes "Bench B" the last.
  DataBase<Detector>::getInstance().load(dir.path() / "no built-in detectors", userFolder(kDetectors));
  ASSERT_TRUE(DataBase<Detector>::getInstance().removeElement("Bench A"));
  world.detector = catalogued("Bench B");
  const Detector before = world.detector;
  build();
  answerYes();
  remove().click();
  EXPECT_EQ(list().count(), 0);
  EXPECT_TRUE(world.detector == before);
  EXPECT_EQ(world.detector.name, "Bench B");
  // The World still has the name "Bench B", but no entry matches it, so the page offers to add it
  // again.
  expectNoEntry();
  EXPECT_TRUE(bus.emitted().isEmpty()) << "nothing changed";
}

TEST_F(DetectorDelete, NoOrAFailedRemovalRemovesNothing) {
  world.detector = catalogued("Bench A");
  build();
  dialogs.answerMessageBox(QMessageBox::No, "Warning");
  remove().click();
  // Deleting the file behind the catalogue's back makes the confirmed removal fail; the entry must
  // then stay in the list and the catalogue.
  boost::filesystem::remove(userFolder(kDetectors) / "Bench A.json");
  answerYes();
  dialogs.answerMessageBox(QMessageBox::Ok, "Warning");
  remove().click();
  const auto& failure = dialogs.asked().back();
  EXPECT_EQ(failure.text, "Couldn't remove detector: Bench A");
  EXPECT_EQ(failure.messageBox.parent, nullptr);
  // The declined question, the confirmed one and the failure box share one title, so only the text
  // tells the last apart.
  EXPECT_EQ(dialogs.askedTitles(), QStringList({"Warning", "Warning", "Warning"}));
  EXPECT_TRUE(DataBase<Detector>::getInstance().hasElement("Bench A"));
  expectEntry("Bench A", true);
  EXPECT_TRUE(world.detector == catalogued("Bench A"));
  EXPECT_TRUE(bus.emitted().isEmpty());
}

// The entry goes as the user answered; the assembly that would take its place
// in the World is another one, which a declined question keeps out.
TEST_F(DetectorDelete, ADeclinedQuestionKeepsTheWorldsAssemblyAndItsRadiographs) {
  world.detector = catalogued("Bench A");
  const Detector kept = world.detector;
  build();
  removeDeclined(remove());
  EXPECT_FALSE(DataBase<Detector>::getInstance().hasElement("Bench A"));
  EXPECT_TRUE(world.detector == kept);
  expectNoEntry();
}

// --- Undo and redo, language and log ---------------------------------------------------------------------

TEST_F(DetectorDelete, UpdateUIShowsTheWorldsAssembly) {
  world.detector = catalogued("Bench A");
  build();
  world.detector = catalogued(kMicroscope);
  // Setting the World in place notifies nobody, so the page follows only when updateUI is called.
  page->updateUI(world);
  expectEntry(kMicroscope, false);
  // A piece's page cleared the name.
  world.detector.name.clear();
  page->updateUI(world);
  expectNoEntry();
  world.detector = catalogued("Bench B");
  page->updateUI(world);
  expectEntry("Bench B", true);
  answerYes();
  // The removal must act on the entry shown now, "Bench B", and not on "Bench A", which was shown
  // when the page was built.
  remove().click();
  EXPECT_TRUE(DataBase<Detector>::getInstance().hasElement("Bench A"));
  EXPECT_FALSE(DataBase<Detector>::getInstance().hasElement("Bench B"));
}

TEST_F(DetectorPage, ALanguageChangeTranslatesTheForm) {
  build();
  page->show();
  BracketTranslator translator("DetectorForm");
  const QGroupBox& group = field<QGroupBox>(*page, "detectorGroupBox");
  QCoreApplication::installTranslator(&translator);
  // Widgets receive the language change through the event loop, so the title is waited for instead
  // of read at once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return group.title() == "[Detector]"; })) << group.title().toStdString();
  EXPECT_EQ(add().toolTip(), "[Add a detector]");
  QCoreApplication::removeTranslator(&translator);
  EXPECT_TRUE(QTest::qWaitFor([&] { return group.title() == "Detector"; }));
}

TEST_F(DetectorPage, LogsItsCreationAndDestruction) {
  // The helper builds and destroys a page of its own, so build() is not called here.
  expectPageLog<DetectorWidget>(world, "Detector widget");
}

}  // namespace
