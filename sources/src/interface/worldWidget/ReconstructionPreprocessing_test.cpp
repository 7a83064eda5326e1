// The page's changes end to end: the engine reuses the preprocessed
// projections of the project's "tmp" folder whenever the file is there, so a
// change of the preprocessing settings must lead to its removal and a change
// of the geometry must not. The project document's removal of what a change
// makes stale is stood in for here; the engine is run as the reconstruction
// tab runs it.

#include "runs/Removal.h"
#include <QGroupBox>
#include <QMessageBox>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "common/core/Log.h"
#include "common/core/RunControl.h"
#include "common/image/ImageFileUtils.h"
#include "world/ResultFiles.h"
#include "common/image/MemoryImage.h"
#include "common/testsupport/TempDir.h"
#include "common/core/ForbiddenReads.h"
#include "interface/testing/FakeDialogs.h"
#include "interface/widgets/SpinBox.h"
#include "interface/worldWidget/EditorTestSupport.h"
#include "interface/worldWidget/ReconstructionTreeWidget.h"
#include "runs/ReconstructionSetup.h"
#include "runs/RunsTestSupport_test.h"

#include <boost/filesystem/operations.hpp>

namespace {

namespace fs = boost::filesystem;
using kvr::test::field;

const QString kGuardTitle = "Reconstruction(s) already generated";

class PreprocessingReuse : public ::testing::Test {
protected:
  // A 12 x 10 cone-beam detector, 4 uniform projections, a flat and a dark.
  PreprocessingReuse() : world(runs::test::projectWorld(12, true, project)) {
    world.height = 10;
    world.n = 4;
    // An open project: its stored reconstructions are asked about.
    world.projectLoaded = true;
    fs::create_directories(world.projectionsDirectory);
    writeImages("proj_", world.n, 1.0f);
    writeImages("ref_", 1, 2.0f);
    writeImages("dark_", 1, 0.0f);
    // What the document removes after a change of either part of the
    // settings: what the records vouch for.
    bus.followChanges([this](const gate::StateDifference& d) {
      if (d.reconstruction || d.reconstructionGeometry) removeStale(ResultKind::Reconstructions);
      if (d.reconstruction) removeStale(ResultKind::Temporary);
    });
  }

  // The document removes on a thread of its own; the test stands in for it at once.
  void removeStale(ResultKind kind) {
    const kvr::ReadsAllowed standIn;
    runs::removeVouched(runs::vouchedFor(runs::ProjectFolders::of(world), kind));
  }

  void writeImages(const char* stem, int count, float value) {
    const MemoryImagePtr image = allocateMemoryImage(ImageDataType::Float32, world.width, world.height, 1);
    float* pixels = image->rowPtr<float>(0);
    std::fill(pixels, pixels + world.width * world.height, value);
    for (int i = 0; i < count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "%s%04d.tif", stem, i);
      writeToTiffFile(fs::path(world.projectionsDirectory) / name, *image);
    }
  }

  // One volume reconstruction; true when it preprocessed the projections
  // again, false when it reused them.
  bool reconstructPreprocessing() {
    kvr::log::CaptureSink log;
    RunControl control;
    EXPECT_FALSE(runs::ReconstructionSetup(world).run(-1, control).empty());
    const bool fresh = log.contains("Do preprocess:");
    EXPECT_NE(fresh, log.contains("Radio preprocessing already done"));
    return fresh;
  }

  kvr::test::TempDir project;
  World world;
  kvr::test::BusRecorder bus;
  kvr::test::FakeDialogs dialogs;
};

TEST_F(PreprocessingReuse, APreprocessingChangeRedoesItAGeometryChangeReusesIt) {
  ReconstructionTreeWidget page(&world);
  ASSERT_TRUE(reconstructPreprocessing()) << "the first run preprocesses";
  ASSERT_FALSE(reconstructPreprocessing()) << "an unchanged set-up reuses the file";

  dialogs.answerMessageBox(QMessageBox::Ok, kGuardTitle);
  kvr::test::typeInto(field<SpinBox>(page, "minTransmissionSpinBox"), "0.5 %");
  ASSERT_FLOAT_EQ(world.minTransmission, 0.005f);
  EXPECT_TRUE(reconstructPreprocessing()) << "a new minimum transmission";

  dialogs.answerMessageBox(QMessageBox::Ok, kGuardTitle);
  QGroupBox& manual = field<QGroupBox>(page, "geometryGroupBox");
  manual.setChecked(true);
  emit manual.clicked(true);
  QTableWidget& table = field<QTableWidget>(page, "sizeTableWidget");
  table.setCurrentCell(0, 0);
  const float voxel = world.voxelSize_x;
  table.item(0, 0)->setText(QString::number(voxel * 2e6));
  ASSERT_FLOAT_EQ(world.voxelSize_x, 2 * voxel);
  EXPECT_FALSE(reconstructPreprocessing()) << "a new voxel size";
  EXPECT_EQ(dialogs.unusedAnswers(), 0);
}

}  // namespace
