#pragma once
// What the tests of the 3-D view's level of detail share: a large mesh, and a
// view whose frames are timed by a clock of the test's own.

#include <vtkActor.h>
#include <vtkActor2DCollection.h>
#include <vtkCommand.h>
#include <vtkMapper.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkSphereSource.h>

#include <QApplication>
#include <QMouseEvent>

#include <glm/mat4x4.hpp>

#include "interface/testing/EventWait.h"
#include "interface/viewers/scene3d/Viewer3DTestSupport_test.h"

namespace scene3d::test {

// A triangulated sphere of 1 mm radius (unless told) with about 320 000 triangles.
inline vtkSmartPointer<vtkPolyData> denseSphere(double radius = 0.001) {
  vtkNew<vtkSphereSource> sphere;
  sphere->SetRadius(radius);
  sphere->SetThetaResolution(400);
  sphere->SetPhiResolution(400);
  sphere->Update();
  return sphere->GetOutput();
}

inline vtkDataObject* drawnBy(vtkActor* actor) { return actor->GetMapper()->GetInput(); }

class Viewer3DCoarse : public ViewerTest {
protected:
  // Every frame takes frameMs on the test's clock.
  void timeFramesAt(double ms) {
    frameMs = ms;
    viewer->setFrameClock([this] { return now += frameMs; });
  }
  void addAndShow(vtkPolyData* data) {
    viewer->addMesh(data, glm::mat4(1.0f), 7, ObjectSample(), true, 0);
    ASSERT_TRUE(showViewer(*viewer));
    viewer->setPredefinedView(PredefinedView::Isometric);
  }
  MyVtkObject& object() { return *viewer->objects().front(); }
  bool standInMade() { return kvr::test::waitFor([this] { return object().coarseData != nullptr; }, kvr::test::kPatientMs); }
  bool noteShown() { return viewer->sceneRenderer()->GetActors2D()->IsItemPresent(viewer->simplifiedNote()) != 0; }
  // Draws the view as a redraw for the program's news does.
  void programRedraw() {
    viewer->requestRefresh();
    ASSERT_TRUE(kvr::test::waitFor([this] { return !viewer->refreshPending(); }));
  }
  void send(unsigned long event, int x, int y) {
    vtkRenderWindowInteractor* interactor = viewer->renderWindow()->GetInteractor();
    interactor->SetEventInformation(x, y);
    interactor->InvokeEvent(event);
  }
  // The events a real double-click delivers to the widget.
  void doubleClick(QPoint at) {
    const auto click = [&](QEvent::Type type, Qt::MouseButtons buttons) {
      QMouseEvent event(type, at, viewer->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
      QApplication::sendEvent(viewer.get(), &event);
    };
    click(QEvent::MouseButtonPress, Qt::LeftButton);
    click(QEvent::MouseButtonRelease, Qt::NoButton);
    click(QEvent::MouseButtonDblClick, Qt::LeftButton);
    click(QEvent::MouseButtonRelease, Qt::NoButton);
  }
  double now = 0.0;
  double frameMs = 1.0;
  // Turns the view with the left button: press, two moves; the release is the caller's.
  void startTurning() {
    send(vtkCommand::MouseMoveEvent, 200, 150);
    send(vtkCommand::LeftButtonPressEvent, 200, 150);
    send(vtkCommand::MouseMoveEvent, 220, 150);
    send(vtkCommand::MouseMoveEvent, 240, 160);
  }
};

}  // namespace scene3d::test
