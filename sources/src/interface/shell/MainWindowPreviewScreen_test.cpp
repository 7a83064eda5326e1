// The preview follows the project: on open the 3-D view's detector screen
// shows it in its contrast, whichever tab is in front, and Save as keeps it
// (the image and its record join the new folder, or, with none to carry, the
// automatic preview computes one).

#include <QFileInfo>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <vtkImageData.h>

#include <chrono>
#include <memory>
#include <set>

#include <sys/stat.h>

#include "interface/shell/NewProjectWindow.h"
#include "interface/shell/ProjectWindowTestSupport_test.h"
#include "interface/tabs/projection/ProjectionInfoWidget.h"
#include "interface/tabs/projection/ProjectionWidget.h"
#include "interface/viewers/image/ImageViewer.h"
#include "interface/viewers/scene3d/Viewer3D_V2.h"
#include "interface/viewers/scene3d/Viewer3DReadout_test.h"
#include "interface/testing/Gate.h"
#include "interface/testing/Screenshot.h"
#include "runs/PreviewRecord.h"
#include "ui_MainWindow.h"

namespace {

using kvr::test::FakeDialogs;
using kvr::test::waitFor;

class PreviewScreen : public kvr::test::ProjectWindowTest {
protected:
  void SetUp() override {
    ProjectWindowTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(MainWindowProbe::viewer3dAvailable(*window));
  }
  Ui::MainWindow& ui() { return MainWindowProbe::ui(*window); }
  ProjectionWidget& tab() { return *ui().projectionTab; }
  Viewer3D_V2& viewer() { return *ui().viewer3dWidget; }
  ImageViewer& radiograph() { return *tab().findChild<ImageViewer*>(); }
  // The project opened, with automatic previews, its preview computed and saved.
  void previewAndSave() {
    openProject(file);
    world().autoPreview = true;
    tab().makePreview();
    ASSERT_TRUE(waitFor([&] { return !window->isWorkRunning() && viewer().screenImage(); }, kvr::test::kPatientMs));
    MainWindowProbe::save(*window);
  }
  void showOnTab(QWidget* page) {
    ui().tabWidget->setCurrentWidget(page);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  // The grey levels of the screen's texture, once the view has drawn.
  std::set<int> screenLevels() {
    EXPECT_TRUE(waitFor([&] { return !viewer().refreshPending(); }));
    vtkTexture* texture = viewer().screenActor()->GetTexture();
    if (!texture) return {};
    vtkImageData* image = vtkImageData::SafeDownCast(texture->GetInput());
    const auto* grey = static_cast<const unsigned char*>(image->GetScalarPointer());
    std::set<int> levels;
    for (vtkIdType i = 0; i < image->GetNumberOfPoints(); ++i) levels.insert(grey[3 * i]);
    return levels;
  }
  void saveAsCopy() {
    FakeDialogs fake;
    fake.answerDialog(
        [](QDialog& dialog) {
          dialog.findChild<QLineEdit*>()->setText("copy");
          static_cast<NewProjectWindow&>(dialog).validate();
        },
        "Save project as");
    fake.answerExistingFolder(projects.path());
    window->saveAs();
    ASSERT_EQ(world().projectDirectory, (projects.path() + "/copy").toStdString());
  }
  // The tab shows this set-up's preview of the folder now.
  ::testing::AssertionResult showsThePreview() {
    const bool shown = waitFor(
        [&] {
          return !window->isWorkRunning() && radiograph().image() &&
                 tab().shownFile().toStdString() == runs::previewImagePath(world());
        },
        kvr::test::kPatientMs);
    if (!shown)
      return ::testing::AssertionFailure() << "the tab shows \"" << tab().shownFile().toStdString() << "\", saying \""
                                           << radiograph().message().toStdString() << "\"";
    if (!runs::previewCheck(world()).current) return ::testing::AssertionFailure() << "a preview of another set-up";
    return ::testing::AssertionSuccess();
  }
};

// The tab that reads the preview is hidden behind the 3-D view: the screen
// takes the preview in the contrast the tab would show it with, not the
// contrast of no image (every pixel white).
TEST_F(PreviewScreen, TheDetectorScreenShowsThePreviewOnOpen) {
  previewAndSave();
  showOnTab(ui().viewer3dTab);
  const std::set<int> computed = screenLevels();
  ASSERT_GT(computed.size(), 1u) << "the computed preview is uniform: the sample does not show";
  openProject(file);
  showOnTab(ui().viewer3dTab);
  ASSERT_TRUE(waitFor([&] { return viewer().screenImage() != nullptr; }, kvr::test::kPatientMs));
  EXPECT_FALSE(tab().isVisible());
  EXPECT_EQ(screenLevels(), computed);
}

// A project opened without a stored preview (a fresh one) has its preview
// computed for whichever view of it comes into sight first: the 3-D view in
// front shows it on its detector screen, computed by the projection tab as
// the tab computes it (its record says it is the set-up's), and the tab shown
// afterwards shows the same image without computing another. A window not
// shown yet computes none until it shows; without automatic previews none is
// computed, and the tab says so.
TEST_F(PreviewScreen, AFreshProjectsPreviewComesToTheViewInSight) {
  const struct {
    const char* name;
    bool shownAtOpen;
    bool autoPreview;
  } cases[] = {
      {"the 3-D view in front", true, true},
      {"the window shown after the open", false, true},
      {"previews not automatic", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString fresh = projects.path() + "/" + QString(c.name).replace(' ', '_') + "/scan.vexa";
    writeProject(fresh, 0.42, {}, [&c](World& w) { w.autoPreview = c.autoPreview; });
    window = makeWindow();
    const auto settled = [&] {
      return waitFor([&] { return !window->isWorkRunning() && !tab().previewCheckRunning() && !tab().imageReadRunning(); },
                     kvr::test::kPatientMs);
    };
    if (c.shownAtOpen) showOnTab(ui().viewer3dTab);
    openProject(fresh);
    if (!c.shownAtOpen) {
      ASSERT_TRUE(settled());
      EXPECT_EQ(tab().renderersStarted(), 0) << "computed for a window no one sees";
      showOnTab(ui().viewer3dTab);
    }
    const bool computed = c.autoPreview;
    ASSERT_TRUE(waitFor([&] { return !computed || viewer().screenImage(); }, kvr::test::kPatientMs))
        << "the detector screen never showed the preview";
    ASSERT_TRUE(settled());
    EXPECT_FALSE(tab().isVisible());
    EXPECT_EQ(tab().renderersStarted(), computed ? 1 : 0);
    EXPECT_EQ(bool(viewer().screenImage()), computed);
    EXPECT_EQ(runs::previewCheck(world()).current, computed);
    if (computed && c.shownAtOpen) {
      EXPECT_GT(screenLevels().size(), 1u) << "the screen is in one grey: no radiograph on it";
      EXPECT_TRUE(kvr::test::takeScreenshot(*window, "mainWindowViewer3d_freshProjectPreview", {"Viewer 3d"}));
    }

    showOnTab(ui().projectionTab);
    ASSERT_TRUE(settled());
    EXPECT_EQ(tab().renderersStarted(), computed ? 1 : 0) << "a second computation once the tab showed";
    ASSERT_TRUE(waitFor([&] { return !computed || radiograph().image(); }, kvr::test::kPatientMs));
    if (computed)
      EXPECT_EQ(radiograph().image(), viewer().screenImage()) << "the tab and the screen show different images";
    else
      EXPECT_TRUE(radiograph().message().startsWith("No preview of this set-up yet.")) << radiograph().message().toStdString();
    window->hide();
  }
}

// Save as with the projection tab in front and automatic previews: the tab
// shows this set-up's preview of the new folder, carried with its record from
// the folder left (which keeps its own), or computed when there was none; a
// carried one leaves the detector screen as it was.
TEST_F(PreviewScreen, SaveAsCarriesThePreviewAndItsRecord) {
  previewAndSave();
  showOnTab(ui().projectionTab);
  ASSERT_TRUE(showsThePreview());
  const QString left = QString::fromStdString(runs::previewImagePath(world()));
  const int rendered = tab().renderersStarted();
  const MemoryImagePtr onScreen = viewer().screenImage();
  saveAsCopy();
  EXPECT_TRUE(showsThePreview());
  EXPECT_EQ(tab().renderersStarted(), rendered) << "computed again rather than carried";
  // The carried preview, read in the new folder, has the screen's pixels:
  // the scene is not drawn again for it.
  EXPECT_EQ(viewer().screenImage(), onScreen) << "the same pixels put on the screen anew";
  EXPECT_TRUE(QFileInfo::exists(left)) << "the folder left keeps its preview";
}

// The new folder's listing, which comes when it will, asks for the preview
// again while Save as still copies it: the request waits for the copy. The
// image on show stays meanwhile (the viewer never says it is missing), and
// the carried preview is neither read half written nor computed again.
TEST_F(PreviewScreen, ARequestDuringTheCarryWaitsForTheCopy) {
  previewAndSave();
  showOnTab(ui().projectionTab);
  ASSERT_TRUE(showsThePreview());
  ASSERT_TRUE(waitFor([&] { return !tab().previewCheckRunning() && !tab().imageReadRunning(); }));
  const int rendered = tab().renderersStarted();
  const MemoryImagePtr onScreen = viewer().screenImage();
  auto copying = std::make_shared<kvr::test::Gate>();
  auto go = std::make_shared<kvr::test::Gate>();
  previewcarry::ScopedCopier held([copying, go, copy = previewcarry::copier()](const std::string& image,
                                                                               const std::string& target) {
    copying->open();
    go->wait();
    return copy(image, target);
  });
  QSignalSpy gone(&tab(), &ProjectionWidget::imageGone);
  saveAsCopy();
  ASSERT_TRUE(waitFor([&] { return copying->waitFor(std::chrono::milliseconds(0)); })) << "no copy began";
  tab().panel()->updateFromFiles();
  ASSERT_TRUE(waitFor([&] { return !tab().imageReadRunning(); }));
  EXPECT_EQ(gone.count(), 0) << radiograph().message().toStdString();
  go->open();
  EXPECT_TRUE(showsThePreview());
  ASSERT_TRUE(waitFor([&] { return !tab().previewCheckRunning() && !tab().imageReadRunning(); }));
  EXPECT_EQ(tab().renderersStarted(), rendered) << "computed again rather than carried";
  EXPECT_EQ(viewer().screenImage(), onScreen) << "the same pixels put on the screen anew";
  EXPECT_EQ(gone.count(), 0);
}

// Nothing to carry: the preview deleted, or a named pipe in its place (which
// a copy would wait on for ever, for a writer that never comes).
class NothingToCarry : public PreviewScreen, public ::testing::WithParamInterface<bool> {};

TEST_P(NothingToCarry, SaveAsComputesThePreview) {
  previewAndSave();
  showOnTab(ui().projectionTab);
  ASSERT_TRUE(showsThePreview());
  const std::string left = runs::previewImagePath(world());
  ASSERT_TRUE(QFile::remove(QString::fromStdString(left)));
  if (GetParam()) ASSERT_EQ(::mkfifo(left.c_str(), 0600), 0);
  const int rendered = tab().renderersStarted();
  saveAsCopy();
  EXPECT_TRUE(showsThePreview());
  EXPECT_EQ(tab().renderersStarted(), rendered + 1);
}

INSTANTIATE_TEST_SUITE_P(PreviewLeft, NothingToCarry, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ANamedPipe" : "Deleted");
                         });

}  // namespace
