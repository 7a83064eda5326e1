// The window beside other programs on the open project's folders (the
// console program writes a series, the file manager deletes an image): the
// panels, the run buttons and the views follow the disk, and every view says
// why it shows no image. Also the reconstructed volume of a reopened project,
// and the reconstruction settings page, which changes nothing by being shown.

#include "interface/shell/ProjectWindowTestSupport_test.h"

#include "common/image/ImageFileUtils.h"
#include "common/image/MemoryImage.h"
#include "interface/tabs/projection/ProjectionWidget.h"
#include "interface/tabs/reconstruction/ReconstructionWidget.h"
#include "interface/testing/Screenshot.h"
#include "interface/viewers/image/ImageViewer.h"
#include "interface/viewers/scene3d/Viewer3D_V2.h"
#include "interface/widgets/SpinBox.h"
#include "interface/worldWidget/SceneElementPropertiesWidget.h"
#include "runs/SeriesTestSupport_test.h"

#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr int kWidth = 8, kHeight = 6;
// What another program writes reaches the window about a second after it is
// back in use; a busy machine may take far longer.
constexpr int kFollowMs = kvr::test::kPatientMs;

class SharedFolders : public kvr::test::ProjectWindowTest {
protected:
  void SetUp() override {
    ProjectWindowTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(kvr::test::useProgramStyleSheet());
    writeProject(file, 0.42, {}, [](World& w) {
      w.n = 2;
      w.Nrefs = 1;
      w.Ndarks = 1;
      w.width = kWidth;
      w.height = kHeight;
      w.autoPreview = false;
    });
  }
  void open() {
    openProject(file);
    ASSERT_TRUE(world().projectLoaded);
    world().autoPreview = false;
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ui().tabWidget->setCurrentWidget(ui().projectionTab);
  }

  QString projections() const { return folder + "/projections"; }
  // An image of the detector's size with every pixel at `value`, as a run writes it.
  static void writeImage(const QString& path, float value, int width = kWidth, int height = kHeight) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto image = allocateMemoryImage(ImageDataType::Float32, width, height, 1);
    float* pixels = image->rowPtr<float>(0, 0);
    std::fill(pixels, pixels + width * height, value);
    writeToTiffFile(path.toStdString(), *image);
  }
  // The series of the set-up, written by another program: projection i holds i + 1.
  void writeSeriesFromOutside() {
    writeImage(projections() + "/proj_0000.tif", 1.0f);
    writeImage(projections() + "/proj_0001.tif", 2.0f);
    writeImage(projections() + "/ref_0000.tif", 10.0f);
    writeImage(projections() + "/dark_0000.tif", 0.0f);
  }

  Ui::MainWindow& ui() { return MainWindowProbe::ui(*window); }
  template <class T>
  T& child(QWidget& parent, const char* name) {
    T* found = parent.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return *found;
  }
  ImageViewer& radioViewer() { return child<ImageViewer>(*ui().projectionTab, "radioViewer"); }
  ImageViewer& sliceViewer() { return child<ImageViewer>(*ui().reconstructionTab, "sliceViewerWidget"); }
  // The value of the first pixel the viewer shows; NaN when it shows no image.
  static float shownValue(const ImageViewer& viewer) {
    return viewer.image() ? viewer.image()->rowPtr<float>(0, 0)[0] : std::numeric_limits<float>::quiet_NaN();
  }
  // The value of the first pixel of the image on the 3-D view's detector
  // screen; NaN when the screen shows none.
  float screenValue() {
    const MemoryImagePtr& image = ui().viewer3dWidget->screenImage();
    return image ? image->rowPtr<float>(0, 0)[0] : std::numeric_limits<float>::quiet_NaN();
  }
  bool messageShown(ImageViewer& viewer, const QString& text) {
    return viewer.isVisible() && !viewer.plot->isVisible() && viewer.message().contains(text) && !viewer.image();
  }
  QPushButton& volumeButton() {
    return child<QPushButton>(*ui().reconstructionTab, "startVolumeReconstructionButton");
  }
};

TEST_F(SharedFolders, ASeriesWrittenFromOutsideReachesThePanelsAndEnablesTheReconstruction) {
  open();
  ASSERT_FALSE(volumeButton().isEnabled());
  writeSeriesFromOutside();
  EXPECT_TRUE(waitFor([&] { return volumeButton().isEnabled(); }, kFollowMs)) << "without reopening the project";
  EXPECT_TRUE(ui().projectionTab->isShowingSimulation());
  EXPECT_TRUE(waitFor([&] { return shownValue(radioViewer()) == 1.0f; }, kFollowMs)) << "projection 0 on show";
  // Copied over in place (no folder changes): read again.
  QTest::qWait(1100);  // a later modification time, on file systems that keep whole seconds
  writeImage(projections() + "/proj_0000.tif", 7.0f);
  EXPECT_TRUE(waitFor([&] { return shownValue(radioViewer()) == 7.0f; }, kFollowMs)) << "the image rewritten";
  ui().tabWidget->setCurrentWidget(ui().reconstructionTab);
  EXPECT_TRUE(kvr::test::takeScreenshot(*ui().reconstructionTab, "sharedFolders_reconstructionEnabled"));
  ui().tabWidget->setCurrentWidget(ui().projectionTab);
  EXPECT_TRUE(kvr::test::takeScreenshot(*ui().projectionTab, "sharedFolders_seriesFromOutside"));
}

// The file manager deletes the projection on show: the view says so, and
// the 3-D view's detector screen drops it; another projection can still be
// looked at, and the deleted one, asked for again, says it is missing; never
// another image's pixels under its number.
TEST_F(SharedFolders, AnOutsideDeletionOfTheShownImageIsSaid) {
  writeSeriesFromOutside();
  open();
  ASSERT_TRUE(waitFor([&] { return shownValue(radioViewer()) == 1.0f; }, kFollowMs));
  ASSERT_TRUE(MainWindowProbe::viewer3dAvailable(*window));
  EXPECT_EQ(screenValue(), 1.0f) << "the projection on show is on the detector screen";
  ASSERT_TRUE(QFile::remove(projections() + "/proj_0000.tif"));
  EXPECT_TRUE(waitFor([&] { return messageShown(radioViewer(), "The image shown has been deleted"); }, kFollowMs))
      << radioViewer().message().toStdString();
  EXPECT_TRUE(std::isnan(screenValue())) << "the deleted radiograph stays on the detector screen";
  EXPECT_TRUE(kvr::test::takeScreenshot(*ui().projectionTab, "sharedFolders_shownImageDeleted",
                                        {"proj_0000.tif"}));
  // The view and the folder's listing follow the deletion each on its own.
  EXPECT_TRUE(waitFor([&] { return !volumeButton().isEnabled(); }, kFollowMs)) << "the series is no longer whole";

  SpinBox& imageId = child<SpinBox>(*ui().projectionTab, "simulationImageSpinBox");
  imageId.setValue(1);
  EXPECT_TRUE(waitFor([&] { return shownValue(radioViewer()) == 2.0f; }, kFollowMs));
  imageId.setValue(0);
  EXPECT_TRUE(waitFor([&] { return messageShown(radioViewer(), "File doesn't exist"); }, kFollowMs))
      << radioViewer().message().toStdString();
  EXPECT_TRUE(radioViewer().message().contains("proj_0000.tif"));
  EXPECT_TRUE(kvr::test::takeScreenshot(*ui().projectionTab, "sharedFolders_deletedImageAskedAgain",
                                        {"proj_0000.tif"}));

  // Image 1 on show is replaced from outside (written beside it and renamed
  // over it, as programs write) by a file that is no image: it is read again
  // and says why it shows nothing.
  imageId.setValue(1);
  ASSERT_TRUE(waitFor([&] { return shownValue(radioViewer()) == 2.0f; }, kFollowMs));
  QTest::qWait(1100);  // a later modification time, on file systems that keep whole seconds
  {
    QFile garbage(projections() + "/incoming.tmp");
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
    garbage.write("not an image");
  }
  ASSERT_EQ(std::rename(QString(projections() + "/incoming.tmp").toUtf8().constData(),
                        QString(projections() + "/proj_0001.tif").toUtf8().constData()),
            0);
  EXPECT_TRUE(waitFor([&] { return messageShown(radioViewer(), "proj_0001"); }, kFollowMs))
      << radioViewer().message().toStdString();
  EXPECT_TRUE(kvr::test::takeScreenshot(*ui().projectionTab, "sharedFolders_unreadableImage", {"proj_0001"}));
}

// A volume of a project whose stored volume size is not its automatic
// geometry's: reopened, it opens at the middle slice its selector shows;
// showing the settings page changes neither the World nor the selector.
TEST_F(SharedFolders, AReopenedVolumeOpensAtItsMiddleSliceAndTheSettingsPageChangesNothing) {
  constexpr int kX = 4, kY = 4, kZ = 8;
  writeProject(file, 0.42, {}, [](World& w) {
    w.n = 2;
    w.Nrefs = 1;
    w.Ndarks = 1;
    w.width = kWidth;
    w.height = kHeight;
    w.autoGeomConfig = true;
    w.volumeSize_x = kX;
    w.volumeSize_y = kY;
    w.volumeSize_z = kZ;
  });
  // The project's series, as its run writes it.
  open();
  runs::test::fakeRun(world(), world().projectionsDirectory, 1.0f, runs::SeriesEnd::Whole);
  // Slice z holds the value z.
  std::vector<float> voxels(kX * kY * kZ);
  for (int z = 0; z < kZ; ++z) std::fill_n(voxels.begin() + z * kX * kY, kX * kY, float(z));
  QDir().mkpath(folder + "/reconstructions");
  std::ofstream(QString(folder + "/reconstructions/rec_4x4x8.raw").toStdString(), std::ios::binary)
      .write(reinterpret_cast<const char*>(voxels.data()), std::streamsize(voxels.size() * sizeof(float)));
  // Its record: reconstructed from the project's series, there still, what a
  // removal takes (a record whose images are gone vouches for nothing).
  runs::test::vouchFor((folder + "/reconstructions/rec_4x4x8.raw.key").toStdString(),
                       {(folder + "/reconstructions/rec_4x4x8.raw").toStdString()},
                       {(projections() + "/proj_0000.tif").toStdString()});

  open();
  ui().tabWidget->setCurrentWidget(ui().reconstructionTab);
  QComboBox& images = child<QComboBox>(*ui().reconstructionTab, "imageComboBox");
  QSlider& slice = child<QSlider>(*ui().reconstructionTab, "volumeSliceIdSlider");
  ASSERT_EQ(images.currentText(), "Volume");
  EXPECT_EQ(slice.value(), kZ / 2);
  EXPECT_EQ(shownValue(sliceViewer()), float(kZ / 2)) << "the slice the selector shows";
  EXPECT_TRUE(kvr::test::takeScreenshot(*ui().reconstructionTab, "sharedFolders_reopenedVolume", {"Volume"}));

  SceneElementPropertiesWidget* pane = window->findChild<SceneElementPropertiesWidget*>();
  ASSERT_NE(pane, nullptr);
  const bool modifiedBefore = !saved();
  pane->showReconstructionPage();
  QCoreApplication::processEvents();
  EXPECT_EQ(world().volumeSize_z, kZ);
  EXPECT_EQ(world().volumeSize_x, kX);
  EXPECT_EQ(!saved(), modifiedBefore);
  EXPECT_EQ(slice.maximum(), kZ - 1);
  EXPECT_EQ(images.currentText(), "Volume");
  EXPECT_EQ(shownValue(sliceViewer()), float(kZ / 2));

  // A reconstruction setting answered Ok deletes the volume: its view says so.
  {
    kvr::test::FakeDialogs fake;
    fake.answerMessageBox(QMessageBox::Ok, "Reconstruction(s) already generated");
    SpinBox& minTransmission = child<SpinBox>(*pane, "minTransmissionSpinBox");
    minTransmission.setValue(minTransmission.value() * 2.0);
    EXPECT_EQ(fake.asked().size(), 1u);
  }
  EXPECT_TRUE(waitFor([&] { return messageShown(sliceViewer(), "The reconstruction shown has been deleted"); },
                      kFollowMs))
      << sliceViewer().message().toStdString();
  ASSERT_TRUE(MainWindowProbe::document(*window).waitForRemovals(5000));
  QCoreApplication::processEvents();
  EXPECT_FALSE(QFileInfo::exists(folder + "/reconstructions/rec_4x4x8.raw"));
  EXPECT_TRUE(messageShown(sliceViewer(), "rec_4x4x8.raw"));
  EXPECT_TRUE(kvr::test::takeScreenshot(*ui().reconstructionTab, "sharedFolders_volumeDeletedBySetting",
                                        {"The reconstruction shown has been deleted"}));
}

}  // namespace
