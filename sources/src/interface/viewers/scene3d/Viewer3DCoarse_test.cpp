// Large meshes in the 3-D view: drawn by a coarse stand-in while the user
// turns the view, and at rest unless a frame in full detail is fast enough;
// frames timed by a clock of the test's own.

#include <gtest/gtest.h>

#include <vtkActor2DCollection.h>
#include <vtkCallbackCommand.h>
#include <vtkCommand.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkCylinderSource.h>
#include <vtkSphereSource.h>
#include <vtkTriangleFilter.h>
#include <vtkWeakPointer.h>

#include <QApplication>
#include <QMouseEvent>
#include <QThreadPool>

#include <glm/mat4x4.hpp>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

#include "interface/testing/EventWait.h"
#include "interface/testing/Screenshot.h"
#include "interface/viewers/scene3d/CoarseMesh.h"
#include "interface/viewers/scene3d/Viewer3DCoarse_test.h"

namespace {

using namespace scene3d::test;

// Poly data that always takes the same place in memory, one at a time: what
// the allocator may do with a mesh freed and the next one made.
class SameAddressPolyData : public vtkPolyData {
public:
  vtkTypeMacro(SameAddressPolyData, vtkPolyData);
  static SameAddressPolyData* New() {
    auto* data = new SameAddressPolyData;
    data->InitializeObjectBase();
    return data;
  }
  static void* operator new(std::size_t size) {
    if (size > sizeof place) throw std::bad_alloc();
    return place;
  }
  static void operator delete(void*) {}

private:
  alignas(std::max_align_t) static inline unsigned char place[sizeof(vtkPolyData)];
};

// The bounds of everything an actor was given to draw.
struct DrawnBounds {
  vtkActor* actor;
  std::vector<std::array<double, 6>> seen;
  void onModified() {
    std::array<double, 6> bounds;
    vtkPolyData::SafeDownCast(drawnBy(actor))->GetBounds(bounds.data());
    seen.push_back(bounds);
  }
};

// Whether the first frame drawn shows the mesh itself.
struct FirstFrame {
  Viewer3D_V2* viewer;
  vtkPolyData* dense;
  bool seen = false;
  bool full = false;
  void onStart() {
    if (seen) return;
    seen = true;
    full = viewer->objects().front()->actor->GetMapper()->GetInput() == dense;
  }
};


TEST_F(Viewer3DCoarse, ALargeMeshIsDrawnCoarseWhileTheViewTurnsAndInFullOnceTheMouseRests) {
  const vtkSmartPointer<vtkPolyData> dense = denseSphere();
  ASSERT_GT(dense->GetNumberOfPolys(), scene3d::kCoarseFromTriangles);
  timeFramesAt(1.0);
  addAndShow(dense);
  ASSERT_TRUE(standInMade());
  // The coarse frames say that a frame in full fits: the view turns to it.
  ASSERT_TRUE(kvr::test::waitFor([this] { return !viewer->drawsCoarse(); }));
  EXPECT_TRUE(viewer->lastFrameWasFull());
  EXPECT_FALSE(noteShown());
  vtkPolyData* coarse = object().coarseData;
  // The grid, not the mesh, sets its size: some tens of thousands of triangles.
  EXPECT_LT(coarse->GetNumberOfPolys(), 50000);
  EXPECT_GT(coarse->GetNumberOfPolys(), 1000) << "a stand-in that still shows the shape";
  double fine[6], rough[6];
  dense->GetBounds(fine);
  coarse->GetBounds(rough);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(rough[k], fine[k], 0.05 * 0.002) << "bound " << k;
  EXPECT_EQ(drawnBy(object().actor), dense.GetPointer()) << "at rest the mesh itself is drawn";

  startTurning();
  EXPECT_TRUE(viewer->drawsCoarse());
  EXPECT_EQ(drawnBy(object().actor), coarse);
  EXPECT_EQ(drawnBy(object().outlineActor), coarse) << "the selection's glow follows";
  EXPECT_FALSE(noteShown()) << "turning is no simplified display at rest";
  send(vtkCommand::LeftButtonReleaseEvent, 240, 160);
  EXPECT_EQ(drawnBy(object().actor), coarse) << "a release is no rest yet";
  ASSERT_TRUE(kvr::test::waitFor([this] { return !viewer->drawsCoarse(); }));
  EXPECT_EQ(drawnBy(object().actor), dense.GetPointer());
  EXPECT_EQ(drawnBy(object().outlineActor), dense.GetPointer());
}

TEST_F(Viewer3DCoarse, TheFirstFrameOfALargeMeshIsCoarseBeforeAnyFrameWasTimed) {
  const vtkSmartPointer<vtkPolyData> dense = denseSphere();
  timeFramesAt(1.0);
  viewer->addMesh(dense, glm::mat4(1.0f), 7, ObjectSample(), true, 0);
  EXPECT_TRUE(viewer->drawsCoarse());
  vtkPolyData* box = vtkPolyData::SafeDownCast(drawnBy(object().actor));
  ASSERT_NE(box, dense.GetPointer()) << "until the stand-in is made, a box of the mesh stands in";
  EXPECT_LE(box->GetNumberOfPolys(), 12);
  double fine[6], rough[6];
  dense->GetBounds(fine);
  box->GetBounds(rough);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(rough[k], fine[k], 1e-9) << "bound " << k;
  EXPECT_TRUE(noteShown());
  FirstFrame first{viewer.get(), dense};
  const unsigned long observer =
      viewer->renderWindow()->AddObserver(vtkCommand::StartEvent, &first, &FirstFrame::onStart);
  ASSERT_TRUE(showViewer(*viewer));
  viewer->renderWindow()->RemoveObserver(observer);
  ASSERT_TRUE(first.seen);
  EXPECT_FALSE(first.full) << "the first frame drawn";
  EXPECT_DOUBLE_EQ(viewer->lastFrameMs(), 1.0) << "frames are timed on the view's clock";
}

// After one frame in full (the user's double-click), the redraws for the
// program's news follow its time: a slow one makes them coarse.
TEST_F(Viewer3DCoarse, ProgramRedrawsFollowTheTimeOfTheLastFrameInFull) {
  struct Case {
    double frameMs;
    bool coarse;
  };
  for (const Case& c : {Case{5.0, false}, Case{200.0, true}, Case{Viewer3D_V2::kFrameBudgetMs, false}}) {
    SCOPED_TRACE(c.frameMs);
    viewer = std::make_unique<Viewer3D_V2>();
    // Coarse frames far too slow for an estimate to allow a frame in full.
    timeFramesAt(1000.0);
    const vtkSmartPointer<vtkPolyData> dense = denseSphere();
    addAndShow(dense);
    ASSERT_TRUE(standInMade());
    programRedraw();
    ASSERT_TRUE(viewer->drawsCoarse());
    EXPECT_TRUE(noteShown());
    EXPECT_FALSE(viewer->lastFrameWasFull());

    timeFramesAt(c.frameMs);
    viewer->drawFullDetailOnce();
    EXPECT_TRUE(viewer->lastFrameWasFull());
    EXPECT_DOUBLE_EQ(viewer->lastFrameMs(), c.frameMs);
    EXPECT_EQ(viewer->drawsCoarse(), c.coarse) << "the next frames";
    programRedraw();
    programRedraw();
    EXPECT_EQ(viewer->lastFrameWasFull(), !c.coarse);
    EXPECT_EQ(drawnBy(object().actor) == dense.GetPointer(), !c.coarse);
    EXPECT_EQ(noteShown(), c.coarse);
    EXPECT_EQ(viewer->toolTip().isEmpty(), !c.coarse);
  }
}

// What the note promises: a double-click on the view draws the meshes in full
// once, though the first of its clicks starts an interaction that hides the note.
TEST_F(Viewer3DCoarse, ADoubleClickOnTheSimplifiedViewDrawsTheMeshesInFullOnce) {
  timeFramesAt(1000.0);
  const vtkSmartPointer<vtkPolyData> dense = denseSphere();
  addAndShow(dense);
  ASSERT_TRUE(standInMade());
  programRedraw();
  ASSERT_TRUE(noteShown());
  ASSERT_FALSE(viewer->lastFrameWasFull());

  doubleClick({200, 150});
  ASSERT_TRUE(kvr::test::waitFor([this] { return viewer->lastFrameWasFull(); }))
      << "the double-click drew no frame in full";
  EXPECT_DOUBLE_EQ(viewer->lastFrameMs(), 1000.0);
  kvr::test::settle(Viewer3D_V2::kFineDelayMs + 100);
  programRedraw();
  EXPECT_FALSE(viewer->lastFrameWasFull()) << "once only: a slow frame in full leaves the view simplified";
  EXPECT_TRUE(noteShown());
}

// Depth peeling multiplies a frame by its layers of translucent faces (up to a
// hundred over a translucent wireframe): frames of a large mesh, the one in
// full that a double-click asks for included, are drawn without it; a scene
// of a few small meshes keeps it.
TEST_F(Viewer3DCoarse, FramesOfALargeMeshAreDrawnWithoutDepthPeeling) {
  // Whether each render of the scene peeled.
  std::vector<bool> frames;
  const auto watch = [&] {
    vtkNew<vtkCallbackCommand> watcher;
    watcher->SetClientData(&frames);
    watcher->SetCallback([](vtkObject* caller, unsigned long, void* data, void*) {
      static_cast<std::vector<bool>*>(data)->push_back(static_cast<vtkRenderer*>(caller)->GetUseDepthPeeling() != 0);
    });
    viewer->sceneRenderer()->AddObserver(vtkCommand::StartEvent, watcher);
  };
  ObjectSample translucent;
  translucent.color.a = 0.4f;

  timeFramesAt(1000.0);
  const vtkSmartPointer<vtkPolyData> dense = denseSphere();
  viewer->addMesh(dense, glm::mat4(1.0f), 7, translucent, true, 1);
  ASSERT_TRUE(showViewer(*viewer));
  ASSERT_TRUE(standInMade());
  programRedraw();
  ASSERT_TRUE(viewer->drawsCoarse());
  watch();
  viewer->drawFullDetailOnce();
  ASSERT_TRUE(viewer->lastFrameWasFull());
  ASSERT_FALSE(frames.empty());
  for (bool peeling : frames) EXPECT_FALSE(peeling) << "the frame in full of the large mesh";
  frames.clear();
  programRedraw();
  ASSERT_FALSE(frames.empty());
  for (bool peeling : frames) EXPECT_FALSE(peeling) << "the coarse frame";

  // Small meshes keep the exact transparency, unless they are so many that
  // their layers, drawn object by object, would hold the window, or drawn as
  // translucent lines or points, which lie in as many layers as they are
  // drawn close together; a mode changed after the showing counts from the
  // next frame.
  vtkNew<vtkSphereSource> small;
  small->SetRadius(0.001);
  small->Update();
  const struct {
    std::size_t count;
    int mode, changedTo;
    float opacity;
    bool peels;
  } cases[] = {
      {1, 0, 0, 0.4f, true},
      {Viewer3D_V2::kMostPeeledObjects + 1, 0, 0, 0.4f, false},
      {1, 1, 1, 0.4f, false},
      {1, 2, 2, 0.4f, false},
      {1, 1, 1, 1.0f, true},
      {1, 0, 1, 0.4f, false},
      {1, 1, 0, 0.4f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " objects in mode " << c.mode << ", then " << c.changedTo
                                    << ", opacity " << c.opacity);
    viewer = std::make_unique<Viewer3D_V2>();
    ObjectSample sample;
    sample.color.a = c.opacity;
    {
      const Viewer3D_V2::Batch batch(*viewer);
      for (std::size_t i = 0; i < c.count; ++i) viewer->addMesh(small->GetOutput(), glm::mat4(1.0f), i, sample, true, c.mode);
    }
    ASSERT_TRUE(showViewer(*viewer));
    viewer->setObjectDisplayMode(0, true, c.changedTo);
    frames.clear();
    watch();
    viewer->refresh();
    ASSERT_FALSE(frames.empty());
    for (bool peeling : frames) EXPECT_EQ(peeling, c.peels);
  }
}

// A translucent wireframe of a large mesh around a translucent rod, with the
// triad at the origin: seen whole, the mesh's edges lie closer together than
// the pixels. The frame in full detail shows the rod and the triad at least
// where the simplified frame does, and as strongly; with every line blended
// at the object's opacity the edges piled up into an opaque sheet.
TEST_F(Viewer3DCoarse, TheFullFrameOfATranslucentWireframeShowsWhatTheSimplifiedFrameShows) {
  timeFramesAt(1000.0);
  viewer->setBackgroundColors(QColor(186, 186, 232), QColor(69, 69, 86));
  ObjectSample wire;
  wire.color = {0.9f, 0.6f, 0.3f, 0.5f};
  const vtkSmartPointer<vtkPolyData> dense = denseSphere();
  viewer->addMesh(dense, glm::mat4(1.0f), 7, wire, true, 1);
  vtkNew<vtkCylinderSource> cylinder;
  cylinder->SetRadius(0.00025);
  cylinder->SetHeight(0.0028);
  cylinder->SetResolution(32);
  vtkNew<vtkTriangleFilter> triangles;
  triangles->SetInputConnection(cylinder->GetOutputPort());
  triangles->Update();
  ObjectSample rod;
  rod.color = {0.3f, 0.5f, 0.95f, 0.5f};
  viewer->addMesh(triangles->GetOutput(), glm::mat4(1.0f), 8, rod, true, 0);
  ASSERT_TRUE(showViewer(*viewer, 480, 360));
  viewer->setPredefinedView(PredefinedView::Isometric);
  ASSERT_TRUE(standInMade());
  programRedraw();
  ASSERT_TRUE(viewer->drawsCoarse());

  // What the rod and the triad change in a frame: the pixels that differ by
  // more than a faint tint from the same frame without them, and by how much.
  std::vector<vtkActor*> inner{viewer->objects()[1]->actor};
  for (int i = 0; i < 3; ++i) inner.push_back(viewer->arrowActor(i));
  struct Shown {
    int pixels = 0;
    double strength = 0.0;
  };
  const auto shown = [&](const std::function<void()>& draw) {
    draw();
    const QImage with = frame(*viewer);
    for (vtkActor* actor : inner) actor->VisibilityOff();
    draw();
    const QImage without = frame(*viewer);
    for (vtkActor* actor : inner) actor->VisibilityOn();
    Shown result;
    for (int y = 0; y < with.height(); ++y)
      for (int x = 0; x < with.width(); ++x) {
        const QRgb a = with.pixel(x, y);
        const QRgb b = without.pixel(x, y);
        const int difference =
            std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        if (difference <= 30) continue;
        ++result.pixels;
        result.strength += difference;
      }
    return result;
  };
  const Shown simplified = shown([this] { programRedraw(); });
  programRedraw();
  ASSERT_TRUE(noteShown());
  EXPECT_TRUE(kvr::test::takeScreenshot(*viewer, "viewer3d_translucent_simplified"));
  const Shown full = shown([this] { viewer->drawFullDetailOnce(); });
  viewer->drawFullDetailOnce();
  ASSERT_TRUE(viewer->lastFrameWasFull());
  EXPECT_TRUE(kvr::test::takeScreenshot(*viewer, "viewer3d_translucent_full"));
  ASSERT_GT(simplified.pixels, 1000) << "the rod and the triad show in the simplified frame";
  // Blended line by line, the full frame showed them on 60 % of those
  // pixels, half as strongly.
  EXPECT_GE(full.pixels, 0.9 * simplified.pixels) << "pixels where the rod or the triad shows";
  EXPECT_GE(full.strength, 0.8 * simplified.strength) << "how much they show";
}

TEST_F(Viewer3DCoarse, AFullFrameFoundSlowMakesTheFollowingRedrawsCoarse) {
  const vtkSmartPointer<vtkPolyData> dense = denseSphere();
  timeFramesAt(1.0);
  addAndShow(dense);
  ASSERT_TRUE(standInMade());
  ASSERT_TRUE(kvr::test::waitFor([this] { return viewer->lastFrameWasFull(); }));
  // The machine turns slow (a bigger window, a busy processor).
  timeFramesAt(300.0);
  programRedraw();
  EXPECT_TRUE(viewer->lastFrameWasFull()) << "its time is known only once drawn";
  EXPECT_TRUE(viewer->drawsCoarse());
  EXPECT_NEAR(viewer->expectedFullFrameMs(), 300.0, 1e-6);
  programRedraw();
  EXPECT_FALSE(viewer->lastFrameWasFull());
  EXPECT_EQ(drawnBy(object().actor), object().coarseData.GetPointer());
  EXPECT_TRUE(noteShown());
}

TEST_F(Viewer3DCoarse, TheSimplifiedDisplaySaysSoInItsLowerLeftCorner) {
  timeFramesAt(1000.0);
  const vtkSmartPointer<vtkPolyData> dense = denseSphere();
  viewer->addMesh(dense, glm::mat4(1.0f), 7, ObjectSample(), true, 0);
  ASSERT_TRUE(showViewer(*viewer, 640, 480));
  viewer->setPredefinedView(PredefinedView::Isometric);
  ASSERT_TRUE(standInMade());
  programRedraw();
  ASSERT_TRUE(noteShown());
  EXPECT_TRUE(kvr::test::takeScreenshot(*viewer, "viewer3d_simplified"));
  const QImage image = frame(*viewer);
  const auto light = [](QRgb pixel) { return qRed(pixel) > 150 && qGreen(pixel) > 150 && qBlue(pixel) > 150; };
  const QImage corner = image.copy(0, image.height() - 40, image.width() / 2, 40);
  EXPECT_GT(countPixels(corner, light), 40) << "the note's letters";
  const QImage top = image.copy(0, 0, image.width() / 2, 40);
  EXPECT_EQ(countPixels(top, light), 0);
}

TEST_F(Viewer3DCoarse, AnotherObjectOfTheSameMeshTakesItsStandInWithoutANewOne) {
  const vtkSmartPointer<vtkPolyData> dense = denseSphere();
  addAndShow(dense);
  ASSERT_TRUE(kvr::test::waitFor([this] { return object().coarseData != nullptr; }, kvr::test::kPatientMs));
  vtkPolyData* coarse = object().coarseData;
  viewer->clearObjects();
  viewer->addMesh(dense, glm::mat4(1.0f), 8, ObjectSample(), true, 0);
  EXPECT_EQ(object().coarseData.GetPointer(), coarse) << "the objects rebuilt after an edit keep the stand-in";
}

// A mesh freed while its stand-in is made may leave its address to the next
// one: the stand-in of the first is not the second's.
TEST_F(Viewer3DCoarse, AStandInMadeForAFreedMeshIsNotGivenToTheMeshAtItsAddress) {
  vtkSmartPointer<vtkPolyData> first = vtkSmartPointer<SameAddressPolyData>::New();
  first->ShallowCopy(denseSphere(0.001));
  const vtkPolyData* address = first.GetPointer();
  const vtkWeakPointer<vtkPolyData> firstAlive = first.GetPointer();
  viewer->addMesh(first, glm::mat4(1.0f), 7, ObjectSample(), true, 0);
  // Made, though not yet handed over: that waits for the event loop.
  ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
  viewer->clearObjects();
  // The interaction style lets the old objects go at the next object.
  viewer->addMesh(builtInMesh("cube_1mm.stl")->polyData, glm::mat4(1.0f), 8, ObjectSample(), true, 0);
  viewer->clearObjects();
  first = nullptr;
  ASSERT_EQ(firstAlive.GetPointer(), nullptr) << "the first mesh is freed";

  const vtkSmartPointer<vtkPolyData> second = vtkSmartPointer<SameAddressPolyData>::New();
  second->ShallowCopy(denseSphere(0.002));
  ASSERT_EQ(second.GetPointer(), address);
  viewer->addMesh(second, glm::mat4(1.0f), 9, ObjectSample(), true, 0);
  // The actor changes mapper, the stand-in's mapper what it reads.
  DrawnBounds drawn{object().actor, {}};
  vtkObject* const watched[] = {object().actor, object().standInMapper};
  std::vector<unsigned long> observers;
  for (vtkObject* o : watched) observers.push_back(o->AddObserver(vtkCommand::ModifiedEvent, &drawn, &DrawnBounds::onModified));
  ASSERT_TRUE(standInMade());
  for (std::size_t i = 0; i < observers.size(); ++i) watched[i]->RemoveObserver(observers[i]);
  ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(kvr::test::kPatientMs));
  kvr::test::deliverPostedEvents();

  // 5 % of the second sphere's size; the first one's bounds are 1 mm off.
  const double tolerance = 0.05 * 0.004;
  double fine[6], rough[6];
  second->GetBounds(fine);
  object().coarseData->GetBounds(rough);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(rough[k], fine[k], tolerance) << "bound " << k;
  ASSERT_FALSE(drawn.seen.empty());
  for (const auto& bounds : drawn.seen)
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(bounds[k], fine[k], tolerance) << "bound " << k << " of what was drawn";
}

// A scene of many copies of a mid-size mesh is large as a whole: every copy
// is drawn by the mesh's one stand-in, the more copies the coarser it is, so
// that the scene's stand-ins together stay near the triangles of one large
// mesh's, and the scene is drawn without depth peeling.
TEST_F(Viewer3DCoarse, ManyCopiesOfAMeshShareOneStandInAsCoarseAsTheirNumberAsks) {
  const std::shared_ptr<Mesh> sphere = builtInMesh("sphere_d1mm.stl");
  const double sphereTriangles = static_cast<double>(sphere->polyData->GetNumberOfPolys());
  vtkIdType previous = 0;
  for (int copies : {20, 100, 1000}) {
    SCOPED_TRACE(copies);
    ASSERT_GT(copies * sphereTriangles, static_cast<double>(scene3d::kCoarseFromTriangles));
    viewer = std::make_unique<Viewer3D_V2>();
    timeFramesAt(1000.0);
    {
      const Viewer3D_V2::Batch batch(*viewer);
      for (int i = 0; i < copies; ++i)
        viewer->addMesh(sphere->polyData, glm::mat4(1.0f), static_cast<uint64_t>(i), ObjectSample(), true, 0);
    }
    EXPECT_TRUE(viewer->drawsCoarse()) << "the first frame is coarse";
    EXPECT_EQ(viewer->sceneRenderer()->GetUseDepthPeeling(), 0);
    ASSERT_TRUE(standInMade());
    for (const auto& copy : viewer->objects())
      EXPECT_EQ(copy->coarseData.GetPointer(), object().coarseData.GetPointer()) << "one stand-in for every copy";
    const vtkIdType kept = object().coarseData->GetNumberOfPolys();
    EXPECT_LT(copies * kept, 2 * static_cast<vtkIdType>(scene3d::kCoarseSceneTriangles)) << "the scene's stand-ins";
    if (previous > 0) EXPECT_LT(kept, previous) << "coarser than for fewer copies";
    previous = kept;
  }
}

TEST_F(Viewer3DCoarse, ASmallMeshIsAlwaysDrawnInFull) {
  std::shared_ptr<Mesh> cube = builtInMesh("cube_1mm.stl");
  addAndShow(cube->polyData);
  // A stand-in would be made on the pool's threads: whatever was begun there has ended.
  ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(kvr::test::kPatientMs));
  kvr::test::deliverPostedEvents();
  EXPECT_EQ(object().coarseData, nullptr);
  startTurning();
  EXPECT_EQ(drawnBy(object().actor), cube->polyData.GetPointer());
  send(vtkCommand::LeftButtonReleaseEvent, 240, 160);
}

}  // namespace
