// The page's edits end to end: the engine reuses the preprocessed
// projections of the project's "tmp" folder whenever the file is there, so a
// change of the preprocessing settings must lead to its removal and a change
// of the geometry must not. The project's document decides and removes, as in
// the program; the engine is run as the reconstruction tab runs it.

#include <QGroupBox>
#include <QMessageBox>
#include <QObject>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "common/core/Log.h"
#include "common/core/RunControl.h"
#include "common/image/ImageFileUtils.h"
#include "common/image/MemoryImage.h"
#include "common/testsupport/TempDir.h"
#include "interface/document/ProjectDocument.h"
#include "interface/testing/EventWait.h"
#include "interface/testing/FakeDialogs.h"
#include "interface/widgets/SpinBox.h"
#include "interface/worldWidget/EditorTestSupport.h"
#include "interface/worldWidget/ReconstructionTreeWidget.h"
#include "runs/ReconstructionSetup.h"
#include "runs/SeriesRecord.h"
#include "runs/RunsTestSupport_test.h"

#include <boost/filesystem/operations.hpp>

namespace {

namespace fs = boost::filesystem;
using kvr::test::field;

const QString kGuardTitle = "Reconstruction(s) already generated";

class PreprocessingReuse : public ::testing::Test {
protected:
  // A 12 x 10 cone-beam detector, 4 uniform projections, a flat and a dark.
  PreprocessingReuse() {
    world = runs::test::projectWorld(12, true, project);
    world.height = 10;
    world.n = 4;
    world.Nrefs = world.Ndarks = 1;
    // An open project: its stored reconstructions are asked about.
    world.projectLoaded = true;
    fs::create_directories(world.projectionsDirectory);
    // The series as a run of this set-up records it, listed by the document.
    runs::SeriesRecorder record(world, world.projectionsDirectory, "Pelorix_cmd");
    writeImages("proj_", world.n, 1.0f, record);
    writeImages("ref_", 1, 2.0f, record);
    writeImages("dark_", 1, 0.0f, record);
    record.end(runs::SeriesEnd::Whole);
    // The state an open records, whose digests (taken off this thread) tell
    // the series once it is listed.
    document.recordState();
    EXPECT_TRUE(QTest::qWaitFor([this] { return document.projectionFiles().series(world).has_value(); },
                                kvr::test::kPatientMs));
  }

  // The page's edit, then the removals it asked for, told to the document,
  // and the digests of the state it made, which the next edit's question reads.
  void settle() {
    ASSERT_TRUE(document.waitForRemovals(kvr::test::kPatientMs));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !document.stateDigests().busy(); }, kvr::test::kPatientMs));
    kvr::test::deliverPostedEvents();
  }

  void writeImages(const char* stem, int count, float value, runs::SeriesRecorder& record) {
    const MemoryImagePtr image = allocateMemoryImage(ImageDataType::Float32, world.width, world.height, 1);
    float* pixels = image->rowPtr<float>(0);
    std::fill(pixels, pixels + world.width * world.height, value);
    for (int i = 0; i < count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "%s%04d.tif", stem, i);
      const fs::path path = fs::path(world.projectionsDirectory) / name;
      writeToTiffFile(path, *image);
      record.written(path.string());
    }
  }

  // One volume reconstruction; true when it preprocessed the projections
  // again, false when it reused them.
  bool reconstructPreprocessing() {
    // "Do preprocess:" names the stack being made, a debug line.
    const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);
    kvr::log::CaptureSink log;
    RunControl control;
    EXPECT_FALSE(runs::ReconstructionSetup(world).run(-1, control).empty());
    const bool fresh = log.contains("Do preprocess:");
    EXPECT_NE(fresh, log.contains("Radio preprocessing already done"));
    return fresh;
  }

  kvr::test::TempDir project;
  // The project's document, without its window, removes what an edit makes stale.
  ProjectDocument document{kvr::test::editsApart()};
  World& world = document.world();
  kvr::test::FakeDialogs dialogs;
};

TEST_F(PreprocessingReuse, APreprocessingChangeRedoesItAGeometryChangeReusesIt) {
  ReconstructionTreeWidget page(&world);
  ASSERT_TRUE(reconstructPreprocessing()) << "the first run preprocesses";
  ASSERT_FALSE(reconstructPreprocessing()) << "an unchanged set-up reuses the file";

  dialogs.answerMessageBox(QMessageBox::Ok, kGuardTitle);
  kvr::test::typeInto(field<SpinBox>(page, "minTransmissionSpinBox"), "0.5 %");
  settle();
  ASSERT_FLOAT_EQ(world.minTransmission, 0.005f);
  EXPECT_TRUE(reconstructPreprocessing()) << "a new minimum transmission";

  dialogs.answerMessageBox(QMessageBox::Ok, kGuardTitle);
  QGroupBox& manual = field<QGroupBox>(page, "geometryGroupBox");
  manual.setChecked(true);
  emit manual.clicked(true);
  QTableWidget& table = field<QTableWidget>(page, "sizeTableWidget");
  table.setCurrentCell(0, 0);
  const float voxel = world.voxelSize_x;
  table.item(0, 0)->setText(QString::number(voxel * 2e6) + " " + QChar(0x00B5) + "m");
  settle();
  ASSERT_FLOAT_EQ(world.voxelSize_x, 2 * voxel);
  EXPECT_FALSE(reconstructPreprocessing()) << "a new voxel size";
  EXPECT_EQ(dialogs.unusedAnswers(), 0);
}

}  // namespace
