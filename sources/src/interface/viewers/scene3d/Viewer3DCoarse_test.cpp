// Large meshes in the 3-D view: drawn by a coarse stand-in while the user
// turns the view, in full again once the mouse has rested.

#include <gtest/gtest.h>

#include <vtkCommand.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkSphereSource.h>

#include <glm/mat4x4.hpp>

#include "interface/testing/EventWait.h"
#include "interface/viewers/scene3d/CoarseMesh.h"
#include "interface/viewers/scene3d/Viewer3DTestSupport_test.h"

namespace {

using namespace scene3d::test;

// A triangulated sphere of 1 mm radius with about 320 000 triangles.
vtkSmartPointer<vtkPolyData> denseSphere() {
  vtkNew<vtkSphereSource> sphere;
  sphere->SetRadius(0.001);
  sphere->SetThetaResolution(400);
  sphere->SetPhiResolution(400);
  sphere->Update();
  return sphere->GetOutput();
}

vtkDataObject* drawnBy(vtkActor* actor) { return actor->GetMapper()->GetInput(); }

class Viewer3DCoarse : public ViewerTest {
protected:
  void addAndShow(vtkPolyData* data) {
    viewer->addMesh(data, glm::mat4(1.0f), 7, ObjectSample(), true, 0);
    ASSERT_TRUE(showViewer(*viewer));
    viewer->setPredefinedView(PredefinedView::Isometric);
  }
  MyVtkObject& object() { return *viewer->objects().front(); }
  void send(unsigned long event, int x, int y) {
    vtkRenderWindowInteractor* interactor = viewer->renderWindow()->GetInteractor();
    interactor->SetEventInformation(x, y);
    interactor->InvokeEvent(event);
  }
  // Turns the view with the left button: press, two moves; the release is the caller's.
  void startTurning() {
    send(vtkCommand::MouseMoveEvent, 200, 150);
    send(vtkCommand::LeftButtonPressEvent, 200, 150);
    send(vtkCommand::MouseMoveEvent, 220, 150);
    send(vtkCommand::MouseMoveEvent, 240, 160);
  }
};

TEST_F(Viewer3DCoarse, ALargeMeshIsDrawnCoarseWhileTheViewTurnsAndInFullOnceTheMouseRests) {
  const vtkSmartPointer<vtkPolyData> dense = denseSphere();
  ASSERT_GT(dense->GetNumberOfPolys(), scene3d::kCoarseFromTriangles);
  addAndShow(dense);
  ASSERT_TRUE(kvr::test::waitFor([this] { return object().coarseData != nullptr; }, 30000));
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
  send(vtkCommand::LeftButtonReleaseEvent, 240, 160);
  EXPECT_EQ(drawnBy(object().actor), coarse) << "a release is no rest yet";
  ASSERT_TRUE(kvr::test::waitFor([this] { return !viewer->drawsCoarse(); }, 5000));
  EXPECT_EQ(drawnBy(object().actor), dense.GetPointer());
  EXPECT_EQ(drawnBy(object().outlineActor), dense.GetPointer());
}

TEST_F(Viewer3DCoarse, AnotherObjectOfTheSameMeshTakesItsStandInWithoutANewOne) {
  const vtkSmartPointer<vtkPolyData> dense = denseSphere();
  addAndShow(dense);
  ASSERT_TRUE(kvr::test::waitFor([this] { return object().coarseData != nullptr; }, 30000));
  vtkPolyData* coarse = object().coarseData;
  viewer->clearObjects();
  viewer->addMesh(dense, glm::mat4(1.0f), 8, ObjectSample(), true, 0);
  EXPECT_EQ(object().coarseData.GetPointer(), coarse) << "the objects rebuilt after an edit keep the stand-in";
}

TEST_F(Viewer3DCoarse, ASmallMeshIsAlwaysDrawnInFull) {
  std::shared_ptr<Mesh> cube = builtInMesh("cube_1mm.stl");
  addAndShow(cube->polyData);
  kvr::test::settle(200);
  EXPECT_EQ(object().coarseData, nullptr);
  startTurning();
  EXPECT_EQ(drawnBy(object().actor), cube->polyData.GetPointer());
  send(vtkCommand::LeftButtonReleaseEvent, 240, 160);
}

}  // namespace
