// The road of a change lent by the document, what a change of the
// radiographs derives, and the one question that is asked when stored
// results would go.

#include "interface/bus/WorldAccessor.h"

#include "common/core/Log.h"
#include "common/testsupport/TempDir.h"
#include "interface/document/ChangeGate.h"
#include "world/World.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <vector>

#include "interface/testing/FakeDialogs.h"
#include "interface/testing/ModalAction.h"
#include "interface/testing/QtPrinters.h"

namespace fs = boost::filesystem;

namespace {

// The expected wording is written out here, so any change of the text that askToDelete shows must
// be made here too.
const QString kProjectionsTitle = "Simulation already generated";
const QString kProjectionsText = "Radiographs already generated. If you continue, they will be deleted.";
// Added to the radiograph or the scatter text when reconstructions go as well; it brings its own
// line break.
const QString kAlsoReconstructions = "\nThe reconstructions made from them will be deleted too.";
const QString kScatterTitle = "Scatter already simulated";
const QString kScatterText =
    "Radiographs with scatter already generated. If you continue, they will be deleted with their scatter images; "
    "the radiographs without scatter stay.";
const QString kReconstructionsTitle = "Reconstruction(s) already generated";
const QString kReconstructionsText =
    "Reconstruction image(s) already generated. If you modify this setting, they will be deleted.";

using Applied = WorldAccessor::Applied;

// An open project in a temporary folder with three small files in its projections folder. The
// reconstruction folder is named but not created.
class DeletionGuards : public ::testing::Test {
protected:
  kvr::test::TempDir dir;
  World world;

  void SetUp() override {
    world.projectLoaded = true;
    world.projectDirectory = dir.path().string();
    world.projectionsDirectory = dir.file("projections");
    world.reconstructionDirectory = dir.file("reconstruction");
    for (const char* name : {"proj_0000.tif", "ref_0000.tif", "dark_0000.tif"}) {
      fs::create_directories(world.projectionsDirectory);
      kvr::test::writeFile((fs::path(world.projectionsDirectory) / name).string(), "x");
    }
  }
};

// A change of the radiographs brings what is derived from them along, in the
// same change: the automatic reconstruction geometry and scatter blur.
TEST_F(DeletionGuards, WhatFollowsTheRadiographsChangesWithThem) {
  world.autoGeomConfig = true;
  world.autoScatterBlur = true;
  // Works out the expected geometry on a copy by hand. The check that the voxel size moved
  // matters: if d1 left it alone, the comparisons below would hold even with nothing derived.
  World edited = world;
  edited.d1 = 0.5;
  edited.updateAutoGeomConfig();
  ASSERT_NE(edited.voxelSize_x, world.voxelSize_x);
  const WorldAccessor::Edit edit = [](World& w) { w.d1 = 0.5; };
  // propose edits its own copy, so world keeps its old voxel size until make runs.
  const document::Proposal p = document::propose(world, edit);
  EXPECT_TRUE(p.derive);
  EXPECT_TRUE(p.difference.radiographs);
  // The edit itself touches only d1. The geometry shows up as changed because propose compares the
  // two states a second time, after deriving.
  EXPECT_TRUE(p.difference.reconstructionGeometry);
  EXPECT_EQ(p.after.voxelSize_x, edited.voxelSize_x);
  // make does not copy p.after over: it runs the edit again on world and then derives, since
  // p.derive is set.
  document::make(world, edit, p);
  EXPECT_EQ(world.voxelSize_x, edited.voxelSize_x);
  EXPECT_EQ(world.volumeSize_x, world.width);
  EXPECT_EQ(world.scatterBlur, world.automaticScatterBlur());

  // From here the geometry is manual, with a voxel size that the edits below must leave alone.
  world.autoGeomConfig = false;
  world.voxelSize_x = 1e-3f;
  EXPECT_FALSE(document::propose(world, [](World& w) { w.doPaganin = !w.doPaganin; }).derive)
      << "only a change of the radiographs";
  // Going from 0.5 to 0.6 still changes the radiographs, so the deriving step runs; it must keep
  // its hands off the geometry while autoGeomConfig is off.
  const WorldAccessor::Edit closer = [](World& w) { w.d1 = 0.6; };
  document::make(world, closer, document::propose(world, closer));
  EXPECT_EQ(world.voxelSize_x, 1e-3f) << "a manual geometry stays";
}

// The document lends its road: the change of the given World reaches it, until
// its owner takes it back. Without it no change is made, and the log says so.
TEST_F(DeletionGuards, OnlyTheLentRoadChanges) {
  const World* given = nullptr;
  int calls = 0;
  // Only the address of this variable counts: it is the key under which the road is lent and taken
  // back.
  int owner = 0;
  // Notes the call and refuses without running the edit, so n stays as it was through the first
  // two changes.
  WorldAccessor::setChanger(&owner, [&](const World& w, const WorldAccessor::Edit&) {
    given = &w;
    ++calls;
    return Applied::Refused;
  });
  EXPECT_EQ(WorldAccessor::change(world, [](World& w) { w.n = 7; }), Applied::Refused);
  EXPECT_EQ(given, &world);
  int other = 0;
  // A key that did not lend the road must not take it back, so the next change still arrives and
  // makes the count 2.
  WorldAccessor::resetChanger(&other);
  WorldAccessor::change(world, [](World& w) { w.n = 8; });
  EXPECT_EQ(calls, 2) << "only its owner takes it back";
  WorldAccessor::resetChanger(&owner);
  // The log and the dialogs are caught before the change that has no road, to show that it leaves
  // a message and opens no box.
  kvr::log::CaptureSink log;
  kvr::test::FakeDialogs fake;
  const int before = world.n;
  // The result is Unchanged, not the Refused that the lent road gave, so the answer cannot have
  // come from it.
  EXPECT_EQ(WorldAccessor::change(world, [](World& w) { w.n = 9; }), Applied::Unchanged);
  EXPECT_EQ(world.n, before);
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(fake.asked().empty());
  EXPECT_TRUE(log.contains("no project document holds it"));
}

// What was found, the exact box it must bring up, the button pressed and whether the deletion may
// then go ahead.
struct QuestionCase {
  const char* name;
  WorldAccessor::StoredResults found;
  QString title;
  QString text;
  QMessageBox::StandardButton answer;
  bool expected;
};

// GoogleTest finds this by the argument's type and prints the case's name in its messages instead
// of the raw bytes.
void PrintTo(const QuestionCase& c, std::ostream* out) { *out << c.name; }

// DeletionGuards is a plain fixture, so the parameter comes in through WithParamInterface.
class Question : public DeletionGuards, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(Question, NamesWhatGoesAndOnlyOkAllows) {
  const QuestionCase& c = GetParam();
  kvr::test::FakeDialogs fake;
  // The answer has to be in place before askToDelete runs, since that call returns only with an
  // answer.
  fake.answerMessageBox(c.answer, c.title);
  EXPECT_EQ(WorldAccessor::askToDelete(c.found), c.expected);

  ASSERT_EQ(fake.asked().size(), 1u);
  const dialogs::MessageBoxRequest& box = fake.asked()[0].messageBox;
  EXPECT_EQ(box.icon, QMessageBox::Warning);
  EXPECT_EQ(box.title, c.title);
  EXPECT_EQ(box.text, c.text);
  EXPECT_EQ(box.buttons, QMessageBox::Ok | QMessageBox::Cancel);
  // Cancel is the default, so a hasty Enter deletes nothing.
  EXPECT_EQ(box.defaultButton, QMessageBox::Cancel);
  EXPECT_TRUE(box.addedButtons.empty());
  EXPECT_EQ(box.parent, nullptr);
}

// Radiographs or scatter choose the title and main text, and reconstructions then only add a line.
// Reconstructions have a title and text of their own when they alone would go.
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
  std::function<void(QMessageBox&)> act;
  bool expected;
};

void PrintTo(const UserAction& a, std::ostream* out) { *out << a.name; }

class RealGuardBox : public DeletionGuards, public ::testing::WithParamInterface<UserAction> {};

TEST_P(RealGuardBox, OnlyOkAllows) {
  dialogs::ScopedHandlers qt(dialogs::qtHandlers());
  QString shownTitle;
  // Both flags start at the value that fails, so the test cannot pass if the action below never
  // reaches a message box.
  bool cancelIsDefault = false;
  bool hadParent = true;
  // Set up before the question, because the modal box holds askToDelete until something closes it.
  kvr::test::actOnNextModal([&](QWidget& w) {
    auto* box = qobject_cast<QMessageBox*>(&w);
    if (!box) return;
    shownTitle = box->windowTitle();
    // The default button is checked for null first: with neither a default nor a Cancel button,
    // two null pointers would compare equal.
    cancelIsDefault = box->defaultButton() && box->defaultButton() == box->button(QMessageBox::Cancel);
    hadParent = box->parentWidget() != nullptr;
    GetParam().act(*box);
  });
  EXPECT_EQ(WorldAccessor::askToDelete({true, false, false}), GetParam().expected);
  EXPECT_EQ(shownTitle, kProjectionsTitle);
  EXPECT_TRUE(cancelIsDefault);
  EXPECT_FALSE(hadParent);
}

// Enter presses the default button, which is Cancel. Escape and closing the window also count as
// Cancel in Qt, so each of them must keep the results.
INSTANTIATE_TEST_SUITE_P(
    Actions, RealGuardBox,
    ::testing::Values(UserAction{"Ok", [](QMessageBox& b) { b.button(QMessageBox::Ok)->click(); }, true},
                      UserAction{"Cancel", [](QMessageBox& b) { b.button(QMessageBox::Cancel)->click(); }, false},
                      UserAction{"Escape", [](QMessageBox& b) { QTest::keyClick(&b, Qt::Key_Escape); }, false},
                      UserAction{"Enter", [](QMessageBox& b) { QTest::keyClick(&b, Qt::Key_Return); }, false},
                      UserAction{"Close", [](QMessageBox& b) { b.close(); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
