// The view's first frames over a large scene: what is drawn beside the
// objects comes a kind at a time, one kind a frame, the frames following by
// themselves, and the overlay's glow is drawn once after them; a scene drawn
// whole at once draws every kind in its first frame. Before a large scene's
// first frame a paint draws the background alone, and the frame follows.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <vtkCallbackCommand.h>
#include <vtkCommand.h>
#include <vtkCubeAxesActor.h>
#include <vtkNew.h>
#include <vtkRenderWindow.h>

#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

#include "interface/testing/EventWait.h"
#include "interface/viewers/scene3d/Viewer3DTestSupport_test.h"

namespace {

using namespace scene3d::test;

using Viewer3DFirstFrames = ViewerTest;

// Which of the kinds (an arrow, the cube axes, the screen, an axis title)
// each frame of the scene renderer drew, as the frame began.
using Drawn = std::array<bool, 4>;
class KindsDrawn {
public:
  explicit KindsDrawn(Viewer3D_V2& viewer) : viewer_(viewer) {
    callback_->SetClientData(this);
    callback_->SetCallback([](vtkObject*, unsigned long, void* self, void*) { static_cast<KindsDrawn*>(self)->take(); });
    observer_ = viewer.sceneRenderer()->AddObserver(vtkCommand::StartEvent, callback_);
  }
  ~KindsDrawn() { viewer_.sceneRenderer()->RemoveObserver(observer_); }
  std::vector<Drawn> frames;

private:
  void take() {
    frames.push_back({viewer_.arrowActor(0)->GetVisibility() != 0, viewer_.cubeAxes()->GetVisibility() != 0,
                      viewer_.screenActor()->GetVisibility() != 0, viewer_.axisTitle(0)->GetVisibility() != 0});
  }
  Viewer3D_V2& viewer_;
  vtkNew<vtkCallbackCommand> callback_;
  unsigned long observer_ = 0;
};

void addCubes(Viewer3D_V2& viewer, int count) {
  const Viewer3D_V2::Batch batch(viewer);
  for (int i = 0; i < count; ++i)
    viewer.addObjectSample(sampleOf({"cube_1mm.stl"}, {0.0015 * (i % 20), 0.0015 * (i / 20), 0.0}));
}

void placeScreen(Viewer3D_V2& viewer) {
  viewer.setScreen({0.0f, 0.0f, 0.05f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.04f, 0.04f, {0.5f, 0.5f, 1.0f, 0.8f});
  viewer.setSourcePosition({0.0f, 0.0f, -0.05f});
}

TEST_F(Viewer3DFirstFrames, ALargeScenesFirstFramesLetTheOtherKindsInOneAFrame) {
  placeScreen(*viewer);
  addCubes(*viewer, static_cast<int>(Viewer3D_V2::kObjectsAtOnce) + 50);
  ASSERT_GT(viewer->objectsToBuild(), 0u);
  const KindsDrawn kinds(*viewer);
  const RenderCounter glows(viewer->overlayRenderer());
  ASSERT_TRUE(showViewer(*viewer));
  ASSERT_TRUE(kvr::test::waitFor([this] {
    return viewer->laterKindsLetIn() == Viewer3D_V2::kLaterKinds && viewer->objectsToBuild() == 0 &&
           !viewer->refreshPending();
  })) << "the frames that let the kinds in follow by themselves";
  ASSERT_GE(kinds.frames.size(), 6u) << "a frame a kind, then the glow's";
  EXPECT_EQ(glows.count(), 1) << "the glow drawn once, without a selection";
  const std::vector<Drawn> expected{{false, false, false, false},
                                    {true, false, false, false},
                                    {true, true, false, false},
                                    {true, true, true, false},
                                    {true, true, true, true}};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(kinds.frames[i], expected[i]) << "frame " << i;
  // Held back for a frame only: between frames every kind is as the view set it.
  EXPECT_TRUE(viewer->arrowActor(0)->GetVisibility());
  EXPECT_TRUE(viewer->cubeAxes()->GetVisibility());
  EXPECT_TRUE(viewer->screenActor()->GetVisibility());
  EXPECT_TRUE(viewer->axisTitle(2)->GetVisibility());
  const std::size_t before = kinds.frames.size();
  viewer->refresh();
  ASSERT_EQ(kinds.frames.size(), before + 1);
  EXPECT_EQ(kinds.frames.back(), (Drawn{true, true, true, true})) << "once in, always drawn";
  EXPECT_EQ(glows.count(), 1) << "no glow without a selection since";
}

TEST_F(Viewer3DFirstFrames, AScenesFirstFrameDrawnWholeDrawsEveryKind) {
  placeScreen(*viewer);
  addCubes(*viewer, 20);
  const KindsDrawn kinds(*viewer);
  ASSERT_TRUE(showViewer(*viewer));
  ASSERT_TRUE(kvr::test::waitFor([&kinds] { return !kinds.frames.empty(); }));
  EXPECT_EQ(kinds.frames.front(), (Drawn{true, true, true, true}));
  EXPECT_EQ(viewer->laterKindsLetIn(), Viewer3D_V2::kLaterKinds);
}

// The first paint of a view not yet shown (its picture grabbed), before any
// frame: a large scene's draws the gradient of the background and no frame,
// which follows once the view shows; a scene drawn whole at once is drawn
// in that paint.
TEST_F(Viewer3DFirstFrames, ALargeScenesFirstPaintDrawsTheBackgroundAloneAndTheFrameFollows) {
  const QColor top(250, 40, 10);
  const QColor bottom(10, 60, 240);
  struct Case {
    int cubes;
    bool framed;
  };
  for (const Case c : {Case{20, true}, Case{static_cast<int>(Viewer3D_V2::kObjectsAtOnce) + 50, false}}) {
    SCOPED_TRACE(c.cubes);
    viewer = std::make_unique<Viewer3D_V2>();
    viewer->setBackgroundColors(top, bottom);
    viewer->resize(480, 360);
    addCubes(*viewer, c.cubes);
    const RenderCounter frames(viewer->renderWindow());
    const QImage painted = frame(*viewer);
    ASSERT_FALSE(painted.isNull());
    EXPECT_EQ(frames.count(), c.framed ? 1 : 0);
    if (!c.framed) {
      // Nothing but the background is drawn: any column shows the gradient.
      const int x = painted.width() / 2;
      const QColor middle((top.red() + bottom.red()) / 2, (top.green() + bottom.green()) / 2,
                          (top.blue() + bottom.blue()) / 2);
      const std::array<std::pair<int, QColor>, 3> rows{
          {{0, top}, {painted.height() / 2, middle}, {painted.height() - 1, bottom}}};
      for (const auto& [y, colour] : rows) {
        const QColor drawn = painted.pixelColor(x, y);
        EXPECT_LE(std::abs(drawn.red() - colour.red()) + std::abs(drawn.green() - colour.green()) +
                      std::abs(drawn.blue() - colour.blue()),
                  12)
            << "row " << y << ": " << qPrintable(drawn.name()) << " for " << qPrintable(colour.name());
      }
    }
    ASSERT_TRUE(showViewer(*viewer));
    EXPECT_TRUE(kvr::test::waitFor([&frames] { return frames.count() > 0; })) << "the frame follows by itself";
  }
}

// In a window of other widgets, a large scene's view stays out of the
// window's first paint and comes into it by itself, its first frame after;
// a scene drawn whole at once shows with its page.
TEST_F(Viewer3DFirstFrames, ALargeScenesViewJoinsItsWindowAfterAPause) {
  struct Case {
    int cubes;
    bool later;
  };
  for (const Case c : {Case{20, false}, Case{static_cast<int>(Viewer3D_V2::kObjectsAtOnce) + 50, true}}) {
    SCOPED_TRACE(c.cubes);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel("page"));
    auto* view = new Viewer3D_V2(&window);
    layout->addWidget(view);
    addCubes(*view, c.cubes);
    const RenderCounter frames(view->renderWindow());
    window.resize(480, 360);
    window.show();
    EXPECT_EQ(view->isHidden(), c.later);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kvr::test::kPatientMs));
    EXPECT_TRUE(kvr::test::waitFor([&] { return view->isVisible() && frames.count() > 0; }))
        << "the view and its first frame come by themselves";
  }
}

}  // namespace
