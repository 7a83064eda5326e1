// The guards asked before a change that makes stored results stale, and
// the one question that is asked when the document finds such results.

#include "interface/bus/WorldAccessor.h"

#include "common/testsupport/TempDir.h"
#include "world/World.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <vector>

#include "interface/testing/FakeDialogs.h"
#include "interface/testing/ModalAction.h"
#include "interface/testing/QtPrinters.h"

namespace fs = boost::filesystem;

namespace {

// The expected wording is spelled out here, not taken from the bus, so a change of text in
// askToDelete fails these tests until both sides agree. The titles also serve as the second
// argument of answerMessageBox.
const QString kProjectionsTitle = "Simulation already generated";
const QString kProjectionsText = "Radiographs already generated. If you continue, they will be deleted.";
// Starts with the line break that askToDelete puts between the two sentences, so it can be
// appended to the radiograph text and to the scatter text alike.
const QString kAlsoReconstructions = "\nThe reconstructions made from them will be deleted too.";
const QString kScatterTitle = "Scatter already simulated";
const QString kScatterText =
    "Radiographs with scatter already generated. If you continue, they will be deleted with their scatter images; "
    "the radiographs without scatter stay.";
const QString kReconstructionsTitle = "Reconstruction(s) already generated";
const QString kReconstructionsText =
    "Reconstruction image(s) already generated. If you modify this setting, they will be deleted.";

// An open project with three files in its projections folder and no reconstruction. The tests
// change only their own copy of the World, since a new fixture is built for each test.
class DeletionGuards : public ::testing::Test {
protected:
  // Declared before world, so it is destroyed after it.
  kvr::test::TempDir dir;
  World world;

  void SetUp() override {
    world.projectLoaded = true;
    world.projectDirectory = dir.path().string();
    world.projectionsDirectory = dir.file("projections");
    // The path is only named and its folder is not created, so there is no stored reconstruction
    // to ask about.
    world.reconstructionDirectory = dir.file("reconstruction");
    // One file for each of three name prefixes. The folder has to exist before the first write; on
    // the second and third pass create_directories finds it there and does nothing.
    for (const char* name : {"proj_0000.tif", "ref_0000.tif", "dark_0000.tif"}) {
      fs::create_directories(world.projectionsDirectory);
      kvr::test::writeFile((fs::path(world.projectionsDirectory) / name).string(), "x");
    }
  }
};

// Without a document the bus's own gate decides, as a document's would with
// nothing running: the stored radiographs are asked about, each time.
TEST_F(DeletionGuards, WithoutADocumentTheBusAsksAboutWhatIsStored) {
  kvr::test::FakeDialogs fake;
  // The two answers are given in the order they are expected back: Cancel makes the first call
  // return false, Ok makes the second return true.
  fake.answerMessageBox(QMessageBox::Cancel, kProjectionsTitle);
  fake.answerMessageBox(QMessageBox::Ok, kProjectionsTitle);
  EXPECT_FALSE(WorldAccessor::confirmProjectionsDeletion(world));
  EXPECT_TRUE(WorldAccessor::confirmProjectionsDeletion(world));
  EXPECT_TRUE(WorldAccessor::confirmReconstructionsDeletion(world)) << "no reconstruction stored";
  EXPECT_TRUE(WorldAccessor::confirmScatterDeletion(world)) << "no merged series stored";
  // The files stay on disk, so the true result below comes from the closed project and not from an
  // empty folder.
  world.projectLoaded = false;
  EXPECT_TRUE(WorldAccessor::confirmProjectionsDeletion(world)) << "no open project: nothing a change deletes";
  // Five calls were made above, and only the first two may have opened a box.
  EXPECT_EQ(fake.asked().size(), 2u);
}

// The guards hand the change to the gate its owner installed, naming what
// they guard, until that owner resets it.
TEST_F(DeletionGuards, TheInstalledGateDecides) {
  std::vector<WorldAccessor::Guarded> seen;
  const World* given = nullptr;
  // Only the address of this variable matters: it identifies who installed the gate.
  int owner = 0;
  WorldAccessor::setChangeGate(&owner, [&](const World& w, WorldAccessor::Guarded g) {
    given = &w;
    seen.push_back(g);
    // Letting just one kind through gives false, true, false below, which shows that each guard
    // returns the gate's own answer and passes its own kind.
    return g == WorldAccessor::Guarded::Reconstructions;
  });
  EXPECT_FALSE(WorldAccessor::confirmProjectionsDeletion(world));
  EXPECT_TRUE(WorldAccessor::confirmReconstructionsDeletion(world));
  EXPECT_FALSE(WorldAccessor::confirmScatterDeletion(world));
  // Compares addresses: the gate must see the caller's World, not a copy of it.
  EXPECT_EQ(given, &world);
  EXPECT_EQ(seen, (std::vector<WorldAccessor::Guarded>{WorldAccessor::Guarded::Radiographs,
                                                        WorldAccessor::Guarded::Reconstructions,
                                                        WorldAccessor::Guarded::Scatter}));
  int other = 0;
  // A reset with a different address must leave the gate in place, so the next call is still
  // refused by the lambda above.
  WorldAccessor::resetChangeGate(&other);
  EXPECT_FALSE(WorldAccessor::confirmProjectionsDeletion(world)) << "only its owner resets it";
  // The lambda refers to local variables of this test, so it must be taken out before they go out
  // of scope.
  WorldAccessor::resetChangeGate(&owner);
}

// One row of the question test: what was found, the box it must produce, the button pressed and
// the result that must follow.
struct QuestionCase {
  const char* name;
  // Filled by position in the rows below: radiographs, scatter, reconstructions.
  WorldAccessor::StoredResults found;
  QString title;
  QString text;
  QMessageBox::StandardButton answer;
  bool expected;
};

// GoogleTest finds this overload by argument type and prints the row's name instead of the raw
// bytes of the struct.
void PrintTo(const QuestionCase& c, std::ostream* out) { *out << c.name; }

class Question : public DeletionGuards, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(Question, NamesWhatGoesAndOnlyOkAllows) {
  const QuestionCase& c = GetParam();
  kvr::test::FakeDialogs fake;
  fake.answerMessageBox(c.answer, c.title);
  EXPECT_EQ(WorldAccessor::askToDelete(c.found), c.expected);

  // Stops the test here if no box was asked for, because the next line reads the first entry.
  ASSERT_EQ(fake.asked().size(), 1u);
  const dialogs::MessageBoxRequest& box = fake.asked()[0].messageBox;
  EXPECT_EQ(box.icon, QMessageBox::Warning);
  EXPECT_EQ(box.title, c.title);
  EXPECT_EQ(box.text, c.text);
  EXPECT_EQ(box.buttons, QMessageBox::Ok | QMessageBox::Cancel);
  // With Cancel as the default, a hasty Enter keeps the stored results.
  EXPECT_EQ(box.defaultButton, QMessageBox::Cancel);
  EXPECT_TRUE(box.addedButtons.empty());
  EXPECT_EQ(box.parent, nullptr);
}

// The flags pick the text: {true, false, true} gives the radiograph text plus the extra sentence,
// {false, true, true} the scatter text plus the same sentence. The lambda turns each row's name
// into the end of the test name, so names must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, Question,
    ::testing::Values(
        QuestionCase{"RadiographsOk", {true, false, false}, kProjectionsTitle, kProjectionsText, QMessageBox::Ok, true},
        QuestionCase{"RadiographsCancel", {true, false, false}, kProjectionsTitle, kProjectionsText,
                     QMessageBox::Cancel, false},
        QuestionCase{"RadiographsAndReconstructions", {true, false, true}, kProjectionsTitle,
                     kProjectionsText + kAlsoReconstructions, QMessageBox::Ok, true},
        QuestionCase{"MergedSeries", {false, true, false}, kScatterTitle, kScatterText, QMessageBox::Ok, true},
        QuestionCase{"MergedSeriesAndReconstructions", {false, true, true}, kScatterTitle,
                     kScatterText + kAlsoReconstructions, QMessageBox::Cancel, false},
        QuestionCase{"ReconstructionsOk", {false, false, true}, kReconstructionsTitle, kReconstructionsText,
                     QMessageBox::Ok, true},
        QuestionCase{"ReconstructionsCancel", {false, false, true}, kReconstructionsTitle, kReconstructionsText,
                     QMessageBox::Cancel, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The real box: what the user does with the keyboard and the window.
struct UserAction {
  const char* name;
  // Called while the box is open; it has to close the box, or askToDelete would not return.
  std::function<void(QMessageBox&)> act;
  bool expected;
};

void PrintTo(const UserAction& a, std::ostream* out) { *out << a.name; }

class RealGuardBox : public DeletionGuards, public ::testing::WithParamInterface<UserAction> {};

TEST_P(RealGuardBox, OnlyOkAllows) {
  dialogs::ScopedHandlers qt(dialogs::qtHandlers());
  QString shownTitle;
  // This flag and the next start at the values that fail, so the test cannot pass if the callback
  // never saw a message box.
  bool cancelIsDefault = false;
  bool hadParent = true;
  // Has to be arranged before askToDelete, which blocks until the box is closed.
  kvr::test::actOnNextModal([&](QWidget& w) {
    auto* box = qobject_cast<QMessageBox*>(&w);
    if (!box) return;
    shownTitle = box->windowTitle();
    // The first test excludes a missing default button; otherwise two null pointers would compare
    // equal.
    cancelIsDefault = box->defaultButton() && box->defaultButton() == box->button(QMessageBox::Cancel);
    hadParent = box->parentWidget() != nullptr;
    // Comes last because it closes the box; everything to be checked has been read by then.
    GetParam().act(*box);
  });
  EXPECT_EQ(WorldAccessor::askToDelete({true, false, false}), GetParam().expected);
  EXPECT_EQ(shownTitle, kProjectionsTitle);
  EXPECT_TRUE(cancelIsDefault);
  EXPECT_FALSE(hadParent);
}

// Enter counts as a refusal because Cancel is the default button. Escape and closing the window
// count as Cancel too, since Qt treats a Cancel button as the box's escape button.
INSTANTIATE_TEST_SUITE_P(
    Actions, RealGuardBox,
    ::testing::Values(UserAction{"Ok", [](QMessageBox& b) { b.button(QMessageBox::Ok)->click(); }, true},
                      UserAction{"Cancel", [](QMessageBox& b) { b.button(QMessageBox::Cancel)->click(); }, false},
                      UserAction{"Escape", [](QMessageBox& b) { QTest::keyClick(&b, Qt::Key_Escape); }, false},
                      UserAction{"Enter", [](QMessageBox& b) { QTest::keyClick(&b, Qt::Key_Return); }, false},
                      UserAction{"Close", [](QMessageBox& b) { b.close(); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
