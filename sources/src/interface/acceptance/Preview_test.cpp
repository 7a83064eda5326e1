// The preview of the projection tab on the bundled example: computed again
// after an edit, in another render mode, at another angle, read out under the
// pointer, and refused for a set-up with an error.

#include "interface/acceptance/AcceptanceSupport_test.h"

#include "interface/tabs/projection/ProjectionWidget.h"
#include "interface/viewers/image/ImageViewer.h"
#include "interface/widgets/SpinBox.h"

#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace {

class Preview : public kvr::test::AcceptanceTest {
protected:
  void SetUp() override {
    AcceptanceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    openProject(copyExample("water_sphere_cone"));
    tab_ = ui().projectionTab;
    folder_ = QFileInfo(projectFile()).absolutePath();
  }
  // No preview asked for (an edit's comes once the edits have settled),
  // computed or read any more.
  bool idle() {
    return !MainWindowProbe::document(window()).stateTimer()->isActive() && !tab_->rendererWorker() &&
           !tab_->imageReadRunning();
  }
  void waitUntilIdle() {
    ASSERT_TRUE(kvr::test::waitFor([this] { return idle(); })) << "the preview never ended";
    kvr::test::deliverPostedEvents();
  }
  // The stored preview of a render mode, with its extension.
  QStringList previewFiles(const QString& mode) const {
    return QDir(folder_).entryList({"preview_" + mode + "_0000.*"}, QDir::Files);
  }
  QString axisLabel() const { return tab_->viewer()->colorScale->axis()->label(); }
  QPushButton* button(const char* name) const { return tab_->findChild<QPushButton*>(name); }

  ProjectionWidget* tab_ = nullptr;
  QString folder_;
};

TEST_F(Preview, FollowsEditsModesAnglesAndThePointer) {
  showTab(tab_);
  waitUntilIdle();

  // An edit of the sample starts a preview: the viewer says it is loading, then shows the radiograph.
  for (const QString& old : QDir(folder_).entryList({"preview_*"}, QDir::Files)) QFile::remove(folder_ + "/" + old);
  selectTreeItem("Water sphere");
  ASSERT_NE(named("densitySpinBox"), nullptr);
  const int started = tab_->renderersStarted();
  typeInto("densitySpinBox", "1.5");
  // The preview starts once the edits have settled.
  bool sawLoading = false;
  EXPECT_TRUE(kvr::test::waitFor([&] {
    sawLoading = sawLoading || tab_->viewer()->message() == "Loading...";
    return tab_->renderersStarted() > started;
  })) << "the edit started no preview";
  sawLoading = sawLoading || tab_->viewer()->message() == "Loading...";
  EXPECT_TRUE(sawLoading) << "the viewer said " << tab_->viewer()->message().toStdString();
  waitUntilIdle();
  // The image with the record of the set-up it was computed for.
  EXPECT_EQ(previewFiles("proj"), (QStringList{"preview_proj_0000.tif", "preview_proj_0000.tif.key"}));
  EXPECT_EQ(axisLabel(), "Counts (ADU)");
  EXPECT_TRUE(shot("C01_preview_after_edit", {"Projections"}, {tab_->viewer()}));
  const QImage counts = lastShotArea(tab_->viewer());

  // Another render mode: a new preview on its own scale.
  choose("renderModeComboBox", "Attenuation");
  waitUntilIdle();
  EXPECT_EQ(previewFiles("attenuation"),
            (QStringList{"preview_attenuation_0000.tif", "preview_attenuation_0000.tif.key"}));
  EXPECT_EQ(axisLabel(), "Attenuation (%)");
  EXPECT_TRUE(shot("C02_attenuation", {"Attenuation"}, {tab_->viewer()}));
  EXPECT_NE(lastShotArea(tab_->viewer()), counts);

  // The angle slider moves the angle box (a quarter turn of the slider's range).
  auto* slider = named<QSlider>("previewAngleSlider");
  ASSERT_NE(slider, nullptr);
  slider->setValue(slider->minimum() + (slider->maximum() - slider->minimum()) / 4);
  kvr::test::deliverPostedEvents();
  auto* angle = named<SpinBox>("previewAngleSpinBox");
  ASSERT_NE(angle, nullptr);
  EXPECT_NEAR(angle->value(), 90.0, 1e-6);
  waitUntilIdle();

  // The pointer over the middle of the image: indices, a position in a fitting unit, a value with its unit.
  QCustomPlot* plot = tab_->viewer()->plot;
  const QPoint middle = plot->axisRect()->center();
  QMouseEvent move(QEvent::MouseMove, middle, plot->mapToGlobal(middle), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(plot, &move);
  kvr::test::deliverPostedEvents();
  auto* table = tab_->findChild<QTableWidget*>("coordinatesTable");
  auto* value = tab_->findChild<QLineEdit*>("valueLineEdit");
  ASSERT_NE(table, nullptr);
  ASSERT_NE(value, nullptr);
  bool isNumber = false;
  for (int column = 0; column < 2; ++column) {
    ASSERT_NE(table->item(0, column), nullptr);
    const int index = table->item(0, column)->text().toInt(&isNumber);
    EXPECT_TRUE(isNumber) << table->item(0, column)->text().toStdString();
    EXPECT_NEAR(index, 128, 8);  // the middle of a 256 x 256 image
  }
  ASSERT_NE(table->verticalHeaderItem(1), nullptr);
  // The middle is within a pixel or two of the axis: micrometres fit.
  EXPECT_EQ(table->verticalHeaderItem(1)->text(), "Micrometers");
  EXPECT_TRUE(value->text().endsWith("%")) << value->text().toStdString();
  EXPECT_TRUE(shot("C03_pointer_read_out", {"Micrometers"}, {tab_->viewer()}));

  // A sample without a composition: no run, no preview, and the buttons say why.
  auto* composition = named<QLineEdit>("compositionEdit");
  ASSERT_NE(composition, nullptr);
  composition->selectAll();
  QTest::keyClick(composition, Qt::Key_Backspace);
  kvr::test::deliverPostedEvents();
  ASSERT_NE(button("runSimulationButton"), nullptr);
  EXPECT_FALSE(button("runSimulationButton")->isEnabled());
  EXPECT_FALSE(button("refreshPreviewButton")->isEnabled());
  for (const char* name : {"runSimulationButton", "refreshPreviewButton"})
    EXPECT_TRUE(button(name)->toolTip().contains("Object Water sphere:  no composition specified"))
        << name << ": " << button(name)->toolTip().toStdString();
  EXPECT_TRUE(shot("C04_no_composition", {"Water sphere"}, {tab_->viewer()}));
}

// At the default level the log says what the user did and what happened,
// once: opening the example, computing its preview and reading the image
// leave no engine timings, per-band figures, member names, library texts or
// digests.
TEST_F(Preview, TheDefaultLogSaysWhatHappenedOnceWithoutTheEnginesInternals) {
  showTab(tab_);
  waitUntilIdle();
  if (tab_->renderersStarted() == 0) {
    tab_->makePreview();
    waitUntilIdle();
  }
  ASSERT_GT(tab_->renderersStarted(), 0) << "no preview was computed";
  EXPECT_EQ(previewFiles("proj"), (QStringList{"preview_proj_0000.tif", "preview_proj_0000.tif.key"}));

  std::vector<std::string> said;
  for (const auto& record : log.records())
    if (record.severity >= kvr::log::Severity::info) said.push_back(record.message);
  const std::string all = ::testing::PrintToString(said);
  EXPECT_EQ(std::count_if(said.begin(), said.end(),
                          [](const std::string& line) { return line.rfind("Project opened: ", 0) == 0; }),
            1)
      << all;
  const std::regex memberValue(R"(^\s*[A-Za-z_]\w*\s*=)"), digest("[0-9a-f]{32}");
  for (const std::string& line : said) {
    for (const char* internal : {"Fringe", "RUN TIME", "runtime", "LoadSaveFromFile", "[TIFF]", "TIFF",
                                 "Exception caught", "pixel resolution", "threads.", "\t"})
      EXPECT_EQ(line.find(internal), std::string::npos) << "\"" << internal << "\" in: " << line;
    EXPECT_FALSE(std::regex_search(line, memberValue)) << "a member's name: " << line;
    EXPECT_FALSE(std::regex_search(line, digest)) << "a digest: " << line;
    EXPECT_EQ(std::count(said.begin(), said.end(), line), 1) << "said more than once: " << line << "\n" << all;
  }
}

}  // namespace
