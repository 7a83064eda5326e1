// The reconstruction as the user runs it on a stored acquisition: the
// settings page's automatic geometry, one slice, the whole volume with its
// slice slider and read-out, a run stopped, and a manual geometry that
// refuses an empty region.

#include "interface/acceptance/RunsSupport_test.h"

#include "interface/tabs/projection/ProjectionWidget.h"
#include "interface/tabs/reconstruction/ReconstructionWidget.h"
#include "interface/viewers/image/ImageViewer.h"
#include "interface/workers/ReconstructionWorker.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSemaphore>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTableWidget>
#include <QTest>

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>

namespace {

using kvr::test::waitFor;

class Reconstruction : public kvr::test::RunScenario {
protected:
  ReconstructionWidget& tab() { return *ui().reconstructionTab; }
  QString resultsFolder() {
    return QDir(projectFolder()).absoluteFilePath(QString::fromStdString(world().reconstructionDirectory));
  }
  QString progressLabel() { return tab().findChild<QLabel*>("reconstructionProgressLabel")->text(); }
  QString shownResult() { return tab().findChild<QComboBox*>("imageComboBox")->currentText(); }
  QPushButton* tabButton(const char* name) { return tab().findChild<QPushButton*>(name); }
  ::testing::AssertionResult runEnded() {
    if (!waitFor([this] { return !tab().isRunning(); }, 120000))
      return ::testing::AssertionFailure() << "the reconstruction did not end";
    // Its end lists and shows the result on this thread; what it queued follows.
    kvr::test::deliverPostedEvents();
    return ::testing::AssertionSuccess();
  }
  QByteArray shownSlice() {
    const MemoryImagePtr image = tab().findChild<ImageViewer*>("sliceViewerWidget")->image();
    return image ? QByteArray(static_cast<const char*>(image->data), int(image->getByteSize())) : QByteArray();
  }
  QStringList sizeRow(int row) {
    auto* table = named<QTableWidget>("sizeTableWidget");
    QStringList texts;
    for (int column = 0; column < 3; ++column) texts << table->item(row, column)->text();
    return texts;
  }
};

TEST_F(Reconstruction, SliceVolumeStopAndARefusedRegion) {
  QElapsedTimer clock;
  clock.start();
  openRunProject("projections");
  showTab(&projectionTab());
  ASSERT_TRUE(waitForRunEnd());
  auto* run = projectionTab().findChild<QPushButton*>("runSimulationButton");
  ASSERT_NE(run, nullptr);
  run->click();
  ASSERT_TRUE(waitForRunEnd());
  ASSERT_EQ(projectionsFiles("proj_*").size(), 36);

  // The settings page: the automatic geometry of a 64 x 64 detector of 0.6 mm
  // pixels magnified (0.1 + 0.2) / 0.1 = 3 times: 200 micrometre voxels, 64 of them each way.
  selectTreeItem("Reconstruction");
  ASSERT_NE(named<QTableWidget>("sizeTableWidget"), nullptr);
  EXPECT_FALSE(named<QGroupBox>("geometryGroupBox")->isChecked()) << "automatic geometry";
  EXPECT_EQ(sizeRow(0), (QStringList{"200 µm", "200 µm", "200 µm"}));
  EXPECT_EQ(sizeRow(1), (QStringList{"64", "64", "64"}));
  showTab(&tab());
  EXPECT_TRUE(shot("F01_settings_and_tab", {"Manual geometry setup", "Reconstruction"}));

  // One slice: the middle one, 32.
  auto* slider = tab().findChild<QSlider*>("sliceIdSlider");
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->value(), 32);
  tabButton("startSliceReconstructionButton")->click();
  // Once the folder has been read again, off the window's thread; the
  // run's steps may follow at once under the series' line.
  EXPECT_TRUE(waitFor([&] { return progressLabel().startsWith("Projections without scatter\n"); }))
      << progressLabel().toStdString();
  ASSERT_TRUE(runEnded());
  EXPECT_EQ(shownResult(), "Slice 32");
  EXPECT_TRUE(QFileInfo::exists(resultsFolder() + "/slice_32_64x64x1.raw"));
  auto* viewer = tab().findChild<ImageViewer*>("sliceViewerWidget");
  EXPECT_TRUE(shot("F02_slice_32", {"Slice 32"}, {viewer}));

  // The volume: its slices through the slider, and the read-out under the pointer.
  tabButton("startVolumeReconstructionButton")->click();
  EXPECT_TRUE(waitFor([&] { return progressLabel().startsWith("Projections without scatter\n"); }))
      << progressLabel().toStdString();
  ASSERT_TRUE(runEnded());
  EXPECT_EQ(shownResult(), "Volume");
  const QFileInfo volume(resultsFolder() + "/rec_64x64x64.raw");
  EXPECT_TRUE(volume.exists());
  EXPECT_EQ(volume.size(), 64 * 64 * 64 * 4);
  auto* volumeSlider = named<QSlider>("volumeSliceIdSlider");
  ASSERT_NE(volumeSlider, nullptr);
  const int first = volumeSlider->value();
  const QByteArray firstSlice = shownSlice();
  volumeSlider->setValue(first + 20);
  EXPECT_TRUE(waitFor([&] { return !shownSlice().isEmpty() && shownSlice() != firstSlice; }))
      << "the slice did not change";
  volumeSlider->setValue(first);
  EXPECT_TRUE(waitFor([&] { return shownSlice() == firstSlice; })) << "the first slice is not shown again";
  QCustomPlot* plot = viewer->plot;
  const QPoint centre = plot->axisRect()->center();
  QMouseEvent move(QEvent::MouseMove, centre, plot->mapToGlobal(centre), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(plot, &move);
  kvr::test::deliverPostedEvents();
  auto* value = tab().findChild<QLineEdit*>("valueLineEdit");
  // A number and its unit: reconstructed values are attenuation coefficients.
  bool isNumber = false;
  value->text().section(' ', 0, 0).toDouble(&isNumber);
  EXPECT_TRUE(isNumber) << "read-out: " << value->text().toStdString();
  EXPECT_TRUE(value->text().endsWith(" 1/m")) << "read-out: " << value->text().toStdString();
  EXPECT_TRUE(shot("F03_volume", {"Volume"}, {viewer}));

  // Stop while it runs: the blank page and the log line.
  QSemaphore held, release;
  QObject::connect(&tab(), &ReconstructionWidget::workerCreated, &tab(), [&](ReconstructionWorker* worker) {
    QObject::connect(
        worker, &ReconstructionWorker::progress, worker,
        [&](float, float, QString) {
          if (held.available() > 0) return;
          held.release();
          release.tryAcquire(1, kvr::test::kPatientMs);
        },
        Qt::DirectConnection);
  });
  tabButton("startVolumeReconstructionButton")->click();
  ASSERT_TRUE(waitFor([&] { return held.available() > 0; })) << "the run never reported";
  ASSERT_TRUE(tabButton("stopReconstructionButton")->isVisible());
  tabButton("stopReconstructionButton")->click();
  EXPECT_EQ(tab().findChild<QStackedWidget*>("stackedWidget")->currentIndex(), 0) << "the blank page";
  EXPECT_TRUE(shot("F04_stopped", {"Reconstruction"}));
  release.release();
  ASSERT_TRUE(runEnded());
  EXPECT_EQ(logLines("Reconstruction has been cancelled by user"), 1);
  // Stopped while it preprocessed, before it wrote: the earlier results stay
  // listed, and the list shows its first.
  EXPECT_EQ(shownResult(), "Slice 32");

  // Manual geometry: a region of no voxel is refused and the old size stays.
  selectTreeItem("Reconstruction");
  if (world().hasReconstructionFiles())
    answers.answerMessageBox(QMessageBox::Ok, "Reconstruction(s) already generated");
  // A click on the group's check box, where the style draws it.
  auto* manual = named<QGroupBox>("geometryGroupBox");
  QStyleOptionGroupBox option;
  option.initFrom(manual);
  option.subControls = QStyle::SC_GroupBoxCheckBox;
  option.text = manual->title();
  option.lineWidth = 1;
  option.features = QStyleOptionFrame::None;
  const QRect indicator =
      manual->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxCheckBox, manual);
  QTest::mouseClick(manual, Qt::LeftButton, Qt::NoModifier, indicator.center());
  kvr::test::deliverPostedEvents();
  ASSERT_FALSE(world().autoGeomConfig);
  auto* table = named<QTableWidget>("sizeTableWidget");
  table->setCurrentCell(1, 0);
  table->item(1, 0)->setText("0");
  kvr::test::deliverPostedEvents();
  EXPECT_EQ(world().volumeSize_x, 64);
  EXPECT_EQ(sizeRow(1), (QStringList{"64", "64", "64"}));
  EXPECT_TRUE(shot("F05_manual_geometry", {"Manual geometry setup"}));
  std::cout << "[ scenario ] reconstruction: " << clock.elapsed() / 1000.0 << " s" << std::endl;
}

}  // namespace
