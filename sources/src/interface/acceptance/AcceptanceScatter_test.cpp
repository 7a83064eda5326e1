// The scatter simulation as the user runs it: enabled over stored
// radiographs (which stay), a Monte Carlo preview at the preview angle and
// its four images, photon tracks drawn in the 3-D view and cleared, a full
// acquisition with scatter through its three stages, then a scatter setting
// changed: the question, the merged series and its reconstruction gone.

#include "interface/acceptance/RunsSupport_test.h"

#include "common/image/ImageFileUtils.h"
#include "interface/tabs/projection/ProjectionWidget.h"
#include "interface/tabs/reconstruction/ReconstructionWidget.h"
#include "interface/viewers/image/ImageViewer.h"
#include "interface/viewers/scene3d/PhotonTracks.h"
#include "interface/viewers/scene3d/Viewer3D_V2.h"
#include "interface/widgets/SpinBox.h"
#include "interface/worldWidget/MonteCarloWidget.h"
#include "runs/ReconstructionSetup.h"
#include "world/ResultFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <vector>

namespace {

using kvr::test::waitFor;

class Scatter : public kvr::test::RunScenario {
protected:
  QPushButton* pageButton(const char* name) {
    auto* page = window().findChild<MonteCarloWidget*>();
    return page ? page->findChild<QPushButton*>(name) : nullptr;
  }
  void clickPageButton(const char* name) {
    QPushButton* b = pageButton(name);
    ASSERT_NE(b, nullptr) << "no " << name << " on the scatter page";
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << name;
    b->click();
  }
  void clickRun() {
    auto* run = projectionTab().findChild<QPushButton*>("runSimulationButton");
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(run->isVisible() && run->isEnabled());
    run->click();
  }
  // The viewer shows the stored image, byte for byte.
  ::testing::AssertionResult showsFile(const QString& path) {
    const MemoryImagePtr onDisk = readFromTiffFile(path.toStdString(), -1, -1);
    const MemoryImagePtr shown = projectionTab().viewer()->image();
    if (!onDisk || !shown) return ::testing::AssertionFailure() << "no image";
    if (shown->getByteSize() != onDisk->getByteSize() ||
        std::memcmp(shown->data, onDisk->data, onDisk->getByteSize()) != 0)
      return ::testing::AssertionFailure() << "the viewer does not show " << path.toStdString();
    return ::testing::AssertionSuccess();
  }
  const PhotonTracks& tracks() { return ui().viewer3dWidget->photonTracks(); }
  // `image` is the projection `index` without scatter plus the filtered
  // scatter of the sampled angle `index`, pixel by pixel.
  ::testing::AssertionResult addsTheScatter(const MemoryImagePtr& image, int index) {
    const std::string folder = projectionsFolder().toStdString();
    const MemoryImagePtr primary = readFromTiffFile(folder + "/" + seriesFileName("proj_", index, ".tif"), -1, -1);
    const MemoryImagePtr scatter =
        readFromTiffFile(folder + "/" + seriesFileName("MCS_scatter_filtered_", index, ".tif"), -1, -1);
    if (!image) return ::testing::AssertionFailure() << "no image";
    if (image->getByteSize() != primary->getByteSize() || scatter->getByteSize() != primary->getByteSize())
      return ::testing::AssertionFailure() << "the sizes differ";
    const float* p = primary->rowPtr<float>(0);
    const float* s = scatter->rowPtr<float>(0);
    const float* m = image->rowPtr<float>(0);
    double scatterSum = 0.0;
    for (size_t k = 0; k < primary->sizeX * primary->sizeY; ++k) {
      scatterSum += s[k];
      const double expected = double(p[k]) + double(s[k]);
      if (std::abs(m[k] - expected) > 1e-6 * std::abs(expected))
        return ::testing::AssertionFailure() << "pixel " << k << " is " << m[k] << ", the projection " << p[k]
                                             << " plus the scatter " << s[k] << " make " << expected;
    }
    if (!(scatterSum > 0.0)) return ::testing::AssertionFailure() << "no scatter to add";
    return ::testing::AssertionSuccess();
  }
};

TEST_F(Scatter, PreviewTracksAndAFullRunWithScatter) {
  QElapsedTimer clock;
  clock.start();
  openRunProject("projections");
  ProjectionWidget& tab = projectionTab();
  showTab(&tab);
  ASSERT_TRUE(waitForRunEnd());
  clickRun();
  ASSERT_TRUE(waitForRunEnd());
  ASSERT_EQ(projectionsFiles("proj_*").size(), 36);

  // Enabling scatter over stored radiographs: they stay right without
  // scatter, and no merged series is there yet: nothing is asked, nothing goes.
  selectTreeItem("Scatter Simulation (beta)");
  auto* enable = named<QCheckBox>("enableScatterSimulationCheckBox");
  ASSERT_NE(enable, nullptr);
  enable->click();
  EXPECT_TRUE(world().scatterSimulationEnabled);
  // A removal would have been asked at once: whatever was asked has ended.
  ASSERT_TRUE(waitFor([&] { return !MainWindowProbe::document(window()).runState().busy(); }));
  EXPECT_EQ(projectionsFiles("proj_*.tif").size(), 36) << "the radiographs without scatter went";
  auto* photons = named<SpinBox>("NparticlesSpinBox");
  ASSERT_NE(photons, nullptr);
  EXPECT_DOUBLE_EQ(photons->value(), 1e5);
  EXPECT_EQ(world().angularSubsampling, 10);

  // A Monte Carlo preview: shown as "MCS - All", its four images in the project
  // folder, each with the record of the set-up it was computed for.
  steps.clear();
  clickPageButton("runSimulationButton");
  ASSERT_TRUE(waitForRunEnd());
  EXPECT_TRUE(steps.contains("Monte Carlo Simulation (CPU)")) << steps.join(", ").toStdString();
  EXPECT_EQ(named<QComboBox>("renderModeComboBox")->currentText(), "MCS - All");
  EXPECT_EQ(projectFiles("preview_MCS_*"),
            (QStringList{"preview_MCS_direct_0000.tif", "preview_MCS_direct_0000.tif.key",
                         "preview_MCS_scatter_0000.tif", "preview_MCS_scatter_0000.tif.key",
                         "preview_MCS_scatter_filtered_0000.tif", "preview_MCS_scatter_filtered_0000.tif.key",
                         "preview_MCS_total_0000.tif", "preview_MCS_total_0000.tif.key"}));
  EXPECT_TRUE(waitFor([&] { return bool(showsFile(projectFolder() + "/preview_MCS_total_0000.tif")); }));
  EXPECT_TRUE(shot("E01_scatter_preview", {"Enable scatter simulation", "MCS - All"}, {tab.viewer()}));

  // Each Monte Carlo mode shows its own image.
  const std::pair<const char*, const char*> modes[] = {{"MCS - Direct", "direct"},
                                                       {"MCS - Scatter", "scatter"},
                                                       {"MCS - Scatter smoothed", "scatter_filtered"},
                                                       {"MCS - All", "total"}};
  for (const auto& [mode, part] : modes) {
    SCOPED_TRACE(mode);
    choose("renderModeComboBox", mode);
    ASSERT_TRUE(waitForRunEnd());
    // Read off the window's thread, at most every few hundred milliseconds.
    const QString file = projectFolder() + "/preview_MCS_" + part + "_0000.tif";
    EXPECT_TRUE(waitFor([&] { return bool(showsFile(file)); })) << showsFile(file).message();
  }
  EXPECT_TRUE(shot("E02_scatter_smoothed_then_all", {"MCS - All"}, {tab.viewer()}));

  // Photon tracks in the 3-D view, then cleared.
  showTab(ui().viewer3dTab);
  selectTreeItem("Scatter Simulation (beta)");
  clickPageButton("runPreviewButton");
  ASSERT_TRUE(waitForRunEnd());
  EXPECT_TRUE(waitFor([&] { return tracks().segmentCount() > 0; })) << "no track drawn";
  EXPECT_TRUE(shot("E03_photon_tracks", {"Draw photon"}, {viewer3d()}));
  const QImage drawn = lastShotArea(viewer3d());
  clickPageButton("clearPhotonsButton");
  EXPECT_TRUE(waitFor([&] { return tracks().segmentCount() == 0; }));
  EXPECT_EQ(tracks().segmentCount(), 0u);
  EXPECT_EQ(tracks().pointCount(), 0u);
  EXPECT_TRUE(shot("E04_tracks_cleared", {"Clear"}, {viewer3d()}));
  EXPECT_NE(lastShotArea(viewer3d()), drawn);

  // A full run with scatter: rendering, Monte Carlo every 10th angle and the
  // last, the merge, then the results.
  showTab(&tab);
  steps.clear();
  const int doneBefore = logLines("Simulation done");
  // The radiographs of the first run are still there: the run asks before it replaces them.
  answers.answerMessageBox(QMessageBox::Yes, "Replace the files of the earlier run?");
  clickRun();
  ASSERT_TRUE(waitForRunEnd(240000));
  // The results show the merged series once the folder has been listed again
  // (off the window's thread) and its first image read.
  EXPECT_TRUE(waitFor([&] { return bool(addsTheScatter(tab.viewer()->image(), 0)); }))
      << addsTheScatter(tab.viewer()->image(), 0).message();
  QStringList stages = steps;
  stages.removeAll("Initializing");
  for (const char* stage : {"Computing projections", "Monte Carlo Simulation (CPU)",
                            "Adding scatter component to projections"})
    EXPECT_TRUE(stages.contains(stage)) << stage << " missing from " << stages.join(", ").toStdString();
  EXPECT_LT(stages.indexOf("Computing projections"), stages.indexOf("Monte Carlo Simulation (CPU)"));
  EXPECT_LT(stages.indexOf("Monte Carlo Simulation (CPU)"), stages.indexOf("Adding scatter component to projections"));
  EXPECT_TRUE(tab.isShowingSimulation());
  EXPECT_EQ(projectionsFiles("MCS_scatter_filtered_*"),
            (QStringList{"MCS_scatter_filtered_0000.tif", "MCS_scatter_filtered_0010.tif",
                         "MCS_scatter_filtered_0020.tif", "MCS_scatter_filtered_0030.tif",
                         "MCS_scatter_filtered_0035.tif"}));
  EXPECT_EQ(projectionsFiles("proj_*x64x1.raw").size(), 36);
  EXPECT_EQ(projectionsFiles("proj_*.raw").size(), 36);
  EXPECT_EQ(logLines("Simulation done") - doneBefore, 1);
  EXPECT_TRUE(shot("E05_results_with_scatter", {"Projection selection: with scatter"}, {tab.viewer()}));

  // What is shown and what is reconstructed are the merged images: the
  // projections without scatter plus the scatter, and both say so.
  EXPECT_TRUE(addsTheScatter(tab.viewer()->image(), 0)) << "the image shown";
  EXPECT_GE(logLines("Projections shown: Projections with scatter (36 merged images)"), 1);
  const runs::ReconstructionImages input = runs::ReconstructionSetup(world()).prepare();
  ASSERT_EQ(input.projections.size(), 36u);
  EXPECT_TRUE(addsTheScatter(input.projections.readImage(0), 0)) << "the first image reconstructed";
  EXPECT_TRUE(addsTheScatter(input.projections.readImage(35), 35)) << "the last image reconstructed";
  ReconstructionWidget& reconstruction = *ui().reconstructionTab;
  showTab(&reconstruction);
  auto* slice = reconstruction.findChild<QPushButton*>("startSliceReconstructionButton");
  ASSERT_NE(slice, nullptr);
  slice->click();
  auto* label = reconstruction.findChild<QLabel*>("reconstructionProgressLabel");
  ASSERT_NE(label, nullptr);
  // Once the folder has been read again, off the window's thread; the
  // run's steps may follow at once under the series' line.
  EXPECT_TRUE(waitFor([&] { return label->text().startsWith("Projections with scatter (36 merged images)\n"); }))
      << label->text().toStdString();
  ASSERT_TRUE(waitFor([&] { return !reconstruction.isRunning(); }, 120000));
  EXPECT_EQ(logLines("Reconstructing from: Projections with scatter (36 merged images)"), 1);
  EXPECT_EQ(logLines("Reconstruction input: Projections with scatter (36 merged images)"), 1);
  const QString volumes = QString::fromStdString(world().reconstructionDirectory);
  const auto reconstructionFiles = [&volumes] { return QDir(volumes).entryList({"*.raw"}, QDir::Files); };
  ASSERT_FALSE(reconstructionFiles().isEmpty());

  // A scatter setting changed after the run: the merged series and what was
  // reconstructed from it are stale. The question names them; after Ok they
  // go, the radiographs without scatter stay, and the views show what is left.
  showTab(&tab);
  const MemoryImagePtr mergedShown = tab.viewer()->image();
  ASSERT_TRUE(mergedShown);
  const char* mergedData = static_cast<const char*>(mergedShown->data);
  const std::vector<char> mergedBytes(mergedData, mergedData + mergedShown->getByteSize());
  const auto showsMerged = [&] {
    const MemoryImagePtr shown = tab.viewer()->image();
    return shown && shown->getByteSize() == mergedBytes.size() &&
           std::memcmp(shown->data, mergedBytes.data(), mergedBytes.size()) == 0;
  };
  selectTreeItem("Scatter Simulation (beta)");
  answers.answerMessageBox(QMessageBox::Ok, "Scatter already simulated");
  typeInto("NparticlesSpinBox", "2e5");
  EXPECT_DOUBLE_EQ(world().Nparticles, 2e5);
  EXPECT_TRUE(waitFor([&] { return projectionsFiles("proj_*.raw").isEmpty(); })) << "the merged series stayed";
  // The scatter images go in the same removal, after the merged images.
  EXPECT_TRUE(waitFor([&] { return projectionsFiles("MCS_scatter_filtered_*").isEmpty(); }));
  EXPECT_TRUE(waitFor([&] { return reconstructionFiles().isEmpty(); })) << "its reconstruction stayed";
  EXPECT_EQ(projectionsFiles("proj_*.tif").size(), 36) << "the radiographs without scatter stay";
  EXPECT_TRUE(waitFor([&] { return !showsMerged(); })) << "the merged image is still shown";
  // The radiographs without scatter take its place, and the page says which series it shows.
  EXPECT_TRUE(waitFor([&] { return bool(showsFile(projectionsFolder() + "/proj_0000.tif")); }));
  EXPECT_TRUE(shot("E06_scatter_setting_changed", {"Projection selection: without scatter"}, {tab.viewer()}));
  std::cout << "[ scenario ] scatter: " << clock.elapsed() / 1000.0 << " s" << std::endl;
}

}  // namespace
