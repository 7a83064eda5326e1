// The two guards asked before a change that makes stored results stale.

#include "interface/bus/WorldAccessor.h"

#include "common/image/ImageFileUtils.h"
#include "common/image/MemoryImage.h"
#include "common/testsupport/TempDir.h"
#include "world/World.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "interface/testing/FakeDialogs.h"
#include "interface/testing/ModalAction.h"
#include "interface/testing/QtPrinters.h"

namespace fs = boost::filesystem;

namespace {

const QString kProjectionsTitle = "Simulation already generated";
const QString kProjectionsText = "Radiographs already generated. If you continue, they will be deleted.";
const QString kReconstructionsTitle = "Reconstruction(s) already generated";
const QString kReconstructionsText =
    "Reconstruction image(s) already generated, modifying this setting will cause the already reconstructioned "
    "imaged to be deleted.";

class DeletionGuards : public ::testing::Test {
protected:
  kvr::test::TempDir dir;
  World world;

  void SetUp() override {
    world.projectDirectory = dir.path().string();
    world.projectionsDirectory = dir.file("projections");
    world.reconstructionDirectory = dir.file("reconstruction");
    world.width = 5;
    world.height = 4;
    world.n = 2;
    world.Nrefs = 1;
    world.Ndarks = 1;
  }

  void writeImage(const std::string& name) {
    fs::create_directories(world.projectionsDirectory);
    const MemoryImagePtr image = allocateMemoryImage(ImageDataType::Float32, world.width, world.height, 1);
    writeToTiffFile(fs::path(world.projectionsDirectory) / name, *image);
  }

  void writeCompleteSeries() {
    for (const char* name : {"proj_0000.tif", "proj_0001.tif", "ref_0000.tif", "dark_0000.tif"}) writeImage(name);
    ASSERT_TRUE(world.hasProjectionFiles());
  }

  void writeReconstruction() {
    fs::create_directories(world.reconstructionDirectory);
    kvr::test::writeFile((fs::path(world.reconstructionDirectory) / "rec_5x5x4.raw").string(), "data");
    ASSERT_TRUE(world.hasReconstructionFiles());
  }
};

TEST_F(DeletionGuards, WithoutStoredResultsAllowAtOnce) {
  kvr::test::FakeDialogs fake;
  EXPECT_TRUE(WorldAccessor::confirmProjectionsDeletion(world)) << "no projections folder";
  EXPECT_TRUE(WorldAccessor::confirmReconstructionsDeletion(world)) << "no reconstruction folder";
  writeImage("proj_0000.tif");
  writeImage("ref_0000.tif");
  writeImage("dark_0000.tif");
  fs::create_directories(world.reconstructionDirectory);
  kvr::test::writeFile((fs::path(world.reconstructionDirectory) / "notes.txt").string(), "x");
  EXPECT_TRUE(WorldAccessor::confirmProjectionsDeletion(world)) << "an incomplete series";
  EXPECT_TRUE(WorldAccessor::confirmReconstructionsDeletion(world)) << "no image in the folder";
  EXPECT_TRUE(fake.asked().empty()) << fake.askedTitles().join(", ").toStdString();
}

struct GuardCase {
  const char* name;
  bool (*guard)(const World&);
  bool projections;
  QMessageBox::StandardButton answer;
  bool expected;
};

void PrintTo(const GuardCase& c, std::ostream* out) { *out << c.name; }

class AskingGuard : public DeletionGuards, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(AskingGuard, AsksWithAWarningBoxAndOnlyOkAllows) {
  const GuardCase& c = GetParam();
  if (c.projections)
    writeCompleteSeries();
  else
    writeReconstruction();
  const QString title = c.projections ? kProjectionsTitle : kReconstructionsTitle;
  kvr::test::FakeDialogs fake;
  fake.answerMessageBox(c.answer, title);
  EXPECT_EQ(c.guard(world), c.expected);

  ASSERT_EQ(fake.asked().size(), 1u);
  const dialogs::MessageBoxRequest& box = fake.asked()[0].messageBox;
  EXPECT_EQ(box.icon, QMessageBox::Warning);
  EXPECT_EQ(box.title, title);
  EXPECT_EQ(box.text, c.projections ? kProjectionsText : kReconstructionsText);
  EXPECT_EQ(box.buttons, QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(box.defaultButton, QMessageBox::Cancel);
  EXPECT_TRUE(box.addedButtons.empty());
  EXPECT_EQ(box.parent, nullptr);
  EXPECT_TRUE(world.hasProjectionFiles() || !c.projections) << "the guard deletes nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AskingGuard,
    ::testing::Values(
        GuardCase{"ProjectionsOk", WorldAccessor::confirmProjectionsDeletion, true, QMessageBox::Ok, true},
        GuardCase{"ProjectionsCancel", WorldAccessor::confirmProjectionsDeletion, true, QMessageBox::Cancel, false},
        GuardCase{"ReconstructionsOk", WorldAccessor::confirmReconstructionsDeletion, false, QMessageBox::Ok, true},
        GuardCase{"ReconstructionsCancel", WorldAccessor::confirmReconstructionsDeletion, false,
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
  writeCompleteSeries();
  dialogs::ScopedHandlers qt(dialogs::qtHandlers());
  QString shownTitle;
  bool cancelIsDefault = false;
  bool hadParent = true;
  kvr::test::actOnNextModal([&](QWidget& w) {
    auto* box = qobject_cast<QMessageBox*>(&w);
    if (!box) return;
    shownTitle = box->windowTitle();
    cancelIsDefault = box->defaultButton() && box->defaultButton() == box->button(QMessageBox::Cancel);
    hadParent = box->parentWidget() != nullptr;
    GetParam().act(*box);
  });
  EXPECT_EQ(WorldAccessor::confirmProjectionsDeletion(world), GetParam().expected);
  EXPECT_EQ(shownTitle, kProjectionsTitle);
  EXPECT_TRUE(cancelIsDefault);
  EXPECT_FALSE(hadParent);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, RealGuardBox,
    ::testing::Values(UserAction{"Ok", [](QMessageBox& b) { b.button(QMessageBox::Ok)->click(); }, true},
                      UserAction{"Cancel", [](QMessageBox& b) { b.button(QMessageBox::Cancel)->click(); }, false},
                      UserAction{"Escape", [](QMessageBox& b) { QTest::keyClick(&b, Qt::Key_Escape); }, false},
                      UserAction{"Enter", [](QMessageBox& b) { QTest::keyClick(&b, Qt::Key_Return); }, false},
                      UserAction{"Close", [](QMessageBox& b) { b.close(); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
