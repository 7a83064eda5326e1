// The frame in full detail of a large scene, drawn in batches of objects
// between the window's events, and the wheel's notches that wait together
// drawn as one frame.

#include <gtest/gtest.h>

#include <vtkCamera.h>

#include <QWheelEvent>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "interface/testing/Screenshot.h"
#include "interface/viewers/scene3d/Viewer3DCoarse_test.h"

namespace {

using namespace scene3d::test;

// Pixels whose colours differ by more than a faint tint.
int differingPixels(const QImage& a, const QImage& b) {
  int count = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      count += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 30;
    }
  return count;
}

class Viewer3DFullDetail : public Viewer3DCoarse {
protected:
  // kCount spheres of the built-in mesh in a row across the view, opaque,
  // large together, drawn simplified at rest: the test's frames are slow.
  static constexpr int kCount = 12;
  void showLargeScene() {
    timeFramesAt(1000.0);
    const std::shared_ptr<Mesh> sphere = builtInMesh("sphere_d1mm.stl");
    ObjectSample opaque;
    opaque.color = {0.3f, 0.6f, 0.9f, 1.0f};
    {
      const Viewer3D_V2::Batch batch(*viewer);
      for (int i = 0; i < kCount; ++i) {
        glm::mat4 pose(0.001f);
        pose[3] = glm::vec4(0.0012f * static_cast<float>(i - kCount / 2), 0.0f, 0.0f, 1.0f);
        viewer->addMesh(sphere->polyData, pose, static_cast<uint64_t>(i), opaque, true, 0);
      }
    }
    ASSERT_TRUE(showViewer(*viewer, 480, 360));
    viewer->setPredefinedView(PredefinedView::Isometric);
    ASSERT_TRUE(standInMade());
    programRedraw();
    ASSERT_TRUE(viewer->drawsCoarse());
  }
  QWheelEvent* notch() const {
    const QPointF at(240, 180);
    return new QWheelEvent(at, viewer->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
  }
  bool noteSaysFullDetail() const {
    return viewer->noteText().startsWith("Drawing in full detail:") && !noteInFrames();
  }
  bool noteInFrames() const {
    return viewer->sceneRenderer()->GetActors2D()->IsItemPresent(viewer->simplifiedNote()) != 0;
  }
};

// Each batch draws into what the earlier ones left: the picture in the end
// is the one frame in full, every sphere there, none twice or cut off.
TEST_F(Viewer3DFullDetail, TheFrameDrawnInBatchesShowsWhatOneFrameInFullShows) {
  showLargeScene();
  // The measure of a sphere missing.
  viewer->setObjectDisplayMode(kCount / 2, false, 0);
  viewer->drawFullDetailOnce();
  const QImage withoutOne = frame(*viewer);
  viewer->setObjectDisplayMode(kCount / 2, true, 0);
  viewer->drawFullDetailOnce();
  ASSERT_TRUE(viewer->lastFrameWasFull());
  const QImage once = frame(*viewer);
  programRedraw();
  ASSERT_TRUE(viewer->drawsCoarse());

  const RenderCounter frames(viewer->renderWindow());
  viewer->drawFullDetailInBatches();
  ASSERT_TRUE(viewer->drawsFullDetailInBatches()) << "a frame in full of this scene takes seconds";
  EXPECT_TRUE(noteSaysFullDetail());
  ASSERT_TRUE(kvr::test::waitFor([this] { return !viewer->drawsFullDetailInBatches(); }));
  EXPECT_GE(frames.count(), 3) << "the scene without its objects, then the objects in two batches at least";
  EXPECT_TRUE(viewer->lastFrameWasFull());
  EXPECT_FALSE(noteSaysFullDetail());
  const QImage batched = frame(*viewer);
  const int sphere = differingPixels(withoutOne, once);
  ASSERT_GT(sphere, 200) << "the test sees a sphere missing";
  EXPECT_LT(differingPixels(batched, once), sphere / 10);
  EXPECT_TRUE(kvr::test::takeScreenshot(*viewer, "viewer3d_full_detail_batched"));
}

// What stops the frame in batches: whatever draws the view otherwise. The
// frame that follows is simplified, and the note no longer counts.
TEST_F(Viewer3DFullDetail, AMoveOrARedrawStopsTheFrameDrawnInBatches) {
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"a wheel notch", [this] { QCoreApplication::postEvent(viewer.get(), notch()); }},
      {"a turn", [this] { startTurning(); }},
      {"the program's redraw", [this] { viewer->requestRefresh(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    viewer = std::make_unique<Viewer3D_V2>();
    showLargeScene();
    doubleClick({240, 180});
    ASSERT_TRUE(kvr::test::waitFor([this] { return viewer->drawsFullDetailInBatches(); }))
        << "the double-click starts the frame in batches once its release is drawn";
    EXPECT_TRUE(noteSaysFullDetail()) << viewer->noteText().toStdString();
    EXPECT_TRUE(viewer->noteText().contains(QString(" of %1 objects").arg(kCount))) << viewer->noteText().toStdString();
    const RenderCounter frames(viewer->renderWindow());
    ASSERT_TRUE(kvr::test::waitFor([&] { return frames.count() > 0; }));
    ASSERT_TRUE(viewer->drawsFullDetailInBatches()) << "one batch is no whole frame";

    c.act();
    ASSERT_TRUE(kvr::test::waitFor([this] { return !viewer->drawsFullDetailInBatches(); }));
    ASSERT_TRUE(kvr::test::waitFor([this] { return !viewer->refreshPending(); }));
    EXPECT_FALSE(viewer->lastFrameWasFull());
    EXPECT_TRUE(viewer->drawsCoarse());
    EXPECT_FALSE(viewer->noteText().startsWith("Drawing in full detail")) << viewer->noteText().toStdString();
    send(vtkCommand::LeftButtonReleaseEvent, 240, 160);
  }
}

// A view hidden meanwhile (another tab) is drawn whole, simplified, once it shows again.
TEST_F(Viewer3DFullDetail, AViewHiddenDuringTheBatchesIsDrawnWholeWhenShownAgain) {
  showLargeScene();
  viewer->drawFullDetailInBatches();
  ASSERT_TRUE(viewer->drawsFullDetailInBatches());
  viewer->hide();
  ASSERT_TRUE(kvr::test::waitFor([this] { return !viewer->drawsFullDetailInBatches(); }));
  EXPECT_TRUE(viewer->refreshPending());
  const RenderCounter frames(viewer->renderWindow());
  viewer->show();
  ASSERT_TRUE(kvr::test::waitFor([&] { return frames.count() > 0 && !viewer->refreshPending(); }));
  EXPECT_TRUE(viewer->drawsCoarse());
  EXPECT_FALSE(viewer->lastFrameWasFull());
}

// A quick turn of the wheel queues its notches: the camera takes each, the
// view draws them in one frame, its triad at the new distance.
TEST_F(Viewer3DFullDetail, NotchesThatWaitTogetherAreDrawnInOneFrame) {
  showLargeScene();
  vtkCamera* camera = viewer->sceneRenderer()->GetActiveCamera();
  const double before = camera->GetDistance();
  const RenderCounter frames(viewer->renderWindow());
  for (int i = 0; i < 5; ++i) QCoreApplication::postEvent(viewer.get(), notch());
  ASSERT_TRUE(kvr::test::waitFor([&] { return frames.count() > 0 && !viewer->refreshPending(); }));
  EXPECT_EQ(frames.count(), 1);
  // Five notches of the trackball's: each brings the camera 1.1 ^ 2 closer.
  EXPECT_NEAR(camera->GetDistance(), before / std::pow(1.21, 5), 1e-9 * before);
  double scale[3];
  viewer->arrowTransform(0)->GetScale(scale);
  EXPECT_NEAR(scale[0], 0.1 * camera->GetDistance(), 1e-9 * before) << "the triad keeps its size on screen";
}

}  // namespace
