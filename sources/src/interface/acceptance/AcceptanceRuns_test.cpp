// A full acquisition as the user runs it: the run button, a new folder chosen
// for the projections, the running page through its steps, the results page
// with the scan's angles and images, one image chosen; then a second run over
// the first, stopped while it renders.

#include "interface/acceptance/RunsSupport_test.h"

#include "common/image/ImageFileUtils.h"
#include "interface/tabs/projection/ProjectionInfoWidget.h"
#include "interface/tabs/projection/ProjectionWidget.h"
#include "interface/viewers/image/ImageViewer.h"
#include "interface/widgets/SpinBox.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>

namespace {

using kvr::test::waitFor;

QStringList series(const QString& prefix, int count) {
  QStringList names;
  for (int i = 0; i < count; ++i) names << QString("%1_%2.tif").arg(prefix).arg(i, 4, 10, QChar('0'));
  return names;
}

class FullRun : public kvr::test::RunScenario {};

TEST_F(FullRun, RunsIntoANewFolderShowsTheResultsAndStopsWhileRendering) {
  QElapsedTimer clock;
  clock.start();
  openRunProject("");
  ProjectionWidget& tab = projectionTab();
  showTab(&tab);
  ASSERT_TRUE(waitForRunEnd());

  // Run: the folder chooser opens at the project; a new folder is made.
  const QString folder = workFolder() + "/acquisitions/first";
  answers.answerExistingFolder(folder, "Select projections directory");
  clickButton("runSimulationButton");
  ASSERT_TRUE(waitForRunEnd());
  EXPECT_EQ(QDir(projectionsFolder()).absolutePath(), QDir(folder).absolutePath());
  const QStringList expectedSteps{"Computing projections", "Computing reference images", "Computing dark images"};
  QStringList runSteps = steps;
  runSteps.removeAll("Initializing");
  EXPECT_EQ(runSteps, expectedSteps);
  for (const QString& step : expectedSteps) {
    bool shown = false;
    for (const QString& text : progressTexts) shown |= text.startsWith(step + "\n");
    EXPECT_TRUE(shown) << "the running page never read " << step.toStdString();
  }

  // The results page: the scan's 36 angles from 0 to 350 degrees and their images.
  EXPECT_TRUE(tab.isShowingSimulation());
  auto* angle = named<SpinBox>("simulationAngleSpinBox");
  auto* image = named<SpinBox>("simulationImageSpinBox");
  ASSERT_NE(angle, nullptr);
  ASSERT_NE(image, nullptr);
  EXPECT_DOUBLE_EQ(angle->minimum(), 0.0);
  EXPECT_DOUBLE_EQ(angle->maximum(), 350.0);
  EXPECT_DOUBLE_EQ(angle->singleStep(), 10.0);
  EXPECT_DOUBLE_EQ(image->minimum(), 0.0);
  EXPECT_DOUBLE_EQ(image->maximum(), 35.0);
  EXPECT_EQ(projectionsFiles("proj_*"), series("proj", 36));
  EXPECT_EQ(projectionsFiles("ref_*"), series("ref", 2));
  EXPECT_EQ(projectionsFiles("dark_*"), series("dark", 2));
  EXPECT_EQ(logLines("Simulation done"), 1);
  EXPECT_TRUE(shot("D01_results", {"Projections"}, {tab.viewer()}));

  // Image 17: its radiograph is shown, and the choice stays.
  typeInto("simulationImageSpinBox", "17");
  ASSERT_TRUE(waitForRunEnd());
  EXPECT_EQ(image->value(), 17);
  EXPECT_DOUBLE_EQ(angle->value(), 170.0);
  const MemoryImagePtr onDisk = readFromTiffFile((projectionsFolder() + "/proj_0017.tif").toStdString(), -1, -1);
  ASSERT_TRUE(onDisk);
  // The image is read off the window's thread, at most every few hundred milliseconds.
  EXPECT_TRUE(waitFor([&] {
    const MemoryImagePtr shown = tab.viewer()->image();
    return shown && shown->getByteSize() == onDisk->getByteSize() &&
           std::memcmp(shown->data, onDisk->data, onDisk->getByteSize()) == 0;
  })) << "the viewer does not show proj_0017";
  EXPECT_TRUE(shot("D02_image_17", {"Projections"}, {tab.viewer()}));

  // Run again over the files: the question, the earlier results deleted, then
  // Stop while it renders.
  answers.answerMessageBox(QMessageBox::Yes, "Replace the files of the earlier run?");
  // Fastened before the click: on a loaded machine a settle after the click
  // can outlast the whole render.
  QAbstractButton* run = button("runSimulationButton");
  ASSERT_NE(run, nullptr);
  ASSERT_TRUE(run->isEnabled());
  holdRenderer();
  run->click();
  ASSERT_TRUE(rendererHeld()) << "the renderer never reported";
  ASSERT_TRUE(waitFor([&] { return named("stopSimulationButton") != nullptr; }));
  EXPECT_TRUE(shot("D03_rendering", {"Computing projections"}));
  clickButton("stopSimulationButton");
  releaseRenderer();
  ASSERT_TRUE(waitForRunEnd());
  EXPECT_TRUE(answers.asked().size() >= 2);
  EXPECT_TRUE(answers.askedTitles().contains("Replace the files of the earlier run?"));
  EXPECT_FALSE(tab.isShowingSimulation()) << "the preview page comes back";
  EXPECT_TRUE(waitFor([&] { return projectionsFiles("*.tif").isEmpty(); }))
      << "left: " << projectionsFiles("*.tif").join(", ").toStdString() << "\nthe log since the second run:\n"
      << logSince("Removing the previous results before the simulation starts");
  EXPECT_EQ(logLines("Simulation has been cancelled by the user"), 1);
  EXPECT_TRUE(shot("D04_stopped", {"Projections"}));
  std::cout << "[ scenario ] full run: " << clock.elapsed() / 1000.0 << " s" << std::endl;
}

}  // namespace
