// The mouse in the 3-D view, played through the render window interactor as
// the widget plays it: clicks that pick and select (Control toggles), Shift
// drags and Shift wheel notches that report the selection's pose increment,
// and the camera's own moves otherwise.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <vtkCamera.h>
#include <vtkCommand.h>
#include <vtkInteractorStyle.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>

#include <glm/glm.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "interface/testing/QtPrinters.h"
#include "interface/viewers/scene3d/Viewer3DTestSupport_test.h"

namespace {

using namespace scene3d::test;

using Uuids = std::vector<uint64_t>;

// The rounded pi of the drag's turn rate.
constexpr double kDragPi = 3.14159265;

glm::dvec3 vec(const double v[3]) { return {v[0], v[1], v[2]}; }

glm::dvec3 apply(const glm::dmat4& m, const glm::dvec3& p) { return glm::dvec3(m * glm::dvec4(p, 1.0)); }

void expectPoint(const glm::dvec3& actual, const glm::dvec3& expected, double tolerance, const std::string& what) {
  for (int k = 0; k < 3; ++k)
    EXPECT_TRUE(std::abs(actual[k] - expected[k]) < tolerance)
        << what << ", coordinate " << k << ": " << actual[k] << " instead of " << expected[k];
}

// Two cubes of 1 mm side by side and a sphere, seen along -Z with +Y up.
class Viewer3DInteraction : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    if (IsSkipped()) return;
    viewer->addObjectSample(left);
    viewer->addObjectSample(right);
    viewer->addObjectSample(sphere);
    ASSERT_TRUE(showViewer(*viewer));
    viewer->setPredefinedView(PredefinedView::XY);
    selections = std::make_unique<QSignalSpy>(style(), &MyMouseInteractor::objectSelectionChanged);
    increments = std::make_unique<QSignalSpy>(style(), &MyMouseInteractor::selectedObjectsTransformation);
    zooms = std::make_unique<QSignalSpy>(style(), &MyMouseInteractor::zoomChanged);
    // The style has seen the pointer somewhere: drags are measured from there.
    send(vtkCommand::MouseMoveEvent, {5, 5});
  }

  MyMouseInteractor* style() const { return viewer->interactionStyle(); }
  vtkCamera* camera() const { return viewer->sceneRenderer()->GetActiveCamera(); }
  vtkActor* actor(int i) const { return viewer->objects()[static_cast<std::size_t>(i)]->actor; }

  glm::dvec3 centreOf(int i) const {
    double b[6];
    actor(i)->GetBounds(b);
    return {(b[0] + b[1]) / 2.0, (b[2] + b[3]) / 2.0, (b[4] + b[5]) / 2.0};
  }

  // Event position (pixels, y upwards) of a world point.
  glm::ivec2 pixelOf(const glm::dvec3& p) const {
    const glm::dvec2 shown = displayOf(p);
    return {static_cast<int>(std::lround(shown.x)), static_cast<int>(std::lround(shown.y))};
  }
  glm::dvec2 displayOf(const glm::dvec3& p) const {
    vtkRenderer* renderer = viewer->sceneRenderer();
    renderer->SetWorldPoint(p.x, p.y, p.z, 1.0);
    renderer->WorldToDisplay();
    const double* shown = renderer->GetDisplayPoint();
    return {shown[0], shown[1]};
  }

  void send(unsigned long event, const glm::ivec2& at, bool control = false, bool shift = false) {
    vtkRenderWindowInteractor* interactor = viewer->renderWindow()->GetInteractor();
    interactor->SetEventInformation(at.x, at.y, control, shift);
    interactor->InvokeEvent(event);
  }
  void click(const glm::ivec2& at, bool control = false, const glm::ivec2& releaseOffset = {0, 0}) {
    send(vtkCommand::LeftButtonPressEvent, at, control);
    send(vtkCommand::LeftButtonReleaseEvent, at + releaseOffset, control);
  }
  void clickObject(int i, bool control = false) { click(pixelOf(centreOf(i)), control); }
  // A drag with Shift held: press, one move by `by`, release.
  void shiftDrag(unsigned long press, unsigned long release, const glm::ivec2& from, const glm::ivec2& by) {
    send(vtkCommand::MouseMoveEvent, from, false, true);
    send(press, from, false, true);
    send(vtkCommand::MouseMoveEvent, from + by, false, true);
    send(release, from + by, false, true);
  }

  Uuids lastSelection() const { return selections->back().at(0).value<Uuids>(); }
  glm::dmat4 increment(int i) const { return increments->at(i).at(0).value<glm::dmat4>(); }
  glm::dvec3 cameraPosition() const { return vec(camera()->GetPosition()); }

  const ObjectSample left = sampleOf({"cube_1mm.stl"}, {-0.0015, 0.0, 0.0});
  const ObjectSample right = sampleOf({"cube_1mm.stl"}, {0.0015, 0.0, 0.0});
  const ObjectSample sphere = sampleOf({"sphere_d1mm.stl"}, {0.0, 0.0015, 0.0});
  std::unique_ptr<QSignalSpy> selections;
  std::unique_ptr<QSignalSpy> increments;
  std::unique_ptr<QSignalSpy> zooms;
};

TEST_F(Viewer3DInteraction, AReleaseUnderThreePixelsFromThePressIsAClick) {
  const struct {
    glm::ivec2 releaseOffset;
    bool click;
  } cases[] = {{{0, 0}, true}, {{1, 1}, true}, {{-2, 0}, true}, {{2, 1}, false}, {{0, -3}, false}};
  for (const auto& c : cases) {
    viewer->setSelection({});
    selections->clear();
    click(pixelOf(centreOf(0)), false, c.releaseOffset);
    const std::string travel = std::to_string(c.releaseOffset.x) + ", " + std::to_string(c.releaseOffset.y);
    if (c.click) {
      ASSERT_EQ(selections->count(), 1) << travel;
      EXPECT_EQ(lastSelection(), Uuids{left.uuid}) << travel;
    } else {
      EXPECT_EQ(selections->count(), 0) << travel;
      EXPECT_TRUE(style()->selection().empty()) << travel;
    }
    // The trackball's own release ran too: no camera move is left going.
    EXPECT_EQ(style()->GetState(), VTKIS_NONE) << travel;
  }
}

TEST_F(Viewer3DInteraction, ControlTogglesAndAPlainClickSelectsOne) {
  clickObject(0);
  EXPECT_EQ(lastSelection(), Uuids{left.uuid});
  clickObject(1, true);
  EXPECT_EQ(lastSelection(), (Uuids{left.uuid, right.uuid}));
  clickObject(0, true);
  EXPECT_EQ(lastSelection(), Uuids{right.uuid});
  EXPECT_FALSE(viewer->overlayRenderer()->HasViewProp(viewer->objects()[0]->outlineActor));
  EXPECT_TRUE(viewer->overlayRenderer()->HasViewProp(viewer->objects()[1]->outlineActor));
  // Selected again, at the end.
  clickObject(0, true);
  EXPECT_EQ(lastSelection(), (Uuids{right.uuid, left.uuid}));
  EXPECT_TRUE(viewer->overlayRenderer()->HasViewProp(viewer->objects()[0]->outlineActor));
  clickObject(2, true);
  EXPECT_EQ(style()->selection().size(), 3u);

  clickObject(1);
  EXPECT_EQ(lastSelection(), Uuids{right.uuid});
  EXPECT_EQ(propCount(viewer->overlayRenderer()), 1);

  // Between the cubes, below the sphere: Control on empty space keeps the
  // selection and its glow, a plain click clears it; both are told.
  const glm::ivec2 empty = pixelOf({0.0, 0.0, 0.0});
  click(empty, true);
  EXPECT_EQ(lastSelection(), Uuids{right.uuid});
  EXPECT_EQ(propCount(viewer->overlayRenderer()), 1);
  click(empty);
  EXPECT_EQ(lastSelection(), Uuids{});
  EXPECT_EQ(propCount(viewer->overlayRenderer()), 0);
  EXPECT_EQ(selections->count(), 8);

  // Control on the only object selected deselects it: nothing is left.
  clickObject(1);
  ASSERT_EQ(lastSelection(), Uuids{right.uuid});
  clickObject(1, true);
  EXPECT_EQ(lastSelection(), Uuids{});
  EXPECT_EQ(propCount(viewer->overlayRenderer()), 0);
}

TEST_F(Viewer3DInteraction, HiddenObjectsCannotBePicked) {
  // A hidden cube right in front of the left one.
  ObjectSample hidden = sampleOf({"cube_1mm.stl"}, {-0.0015, 0.0, 0.002});
  hidden.visible = false;
  viewer->addObjectSample(hidden);
  viewer->refresh();
  clickObject(0);
  EXPECT_EQ(lastSelection(), Uuids{left.uuid});

  // Hidden while its actor is still drawn: left out of the pick all the same,
  // as if the click fell on empty space, which clears the selection.
  viewer->objects()[1]->visible = false;
  clickObject(1);
  EXPECT_EQ(lastSelection(), Uuids{});
}

TEST_F(Viewer3DInteraction, ShiftLeftDragTurnsTheSelectionAboutItsCentre) {
  clickObject(0);
  const glm::dvec3 before = cameraPosition();
  shiftDrag(vtkCommand::LeftButtonPressEvent, vtkCommand::LeftButtonReleaseEvent, {100, 100}, {4, 0});
  ASSERT_EQ(increments->count(), 1);
  const glm::dmat4 m = increment(0);

  // 4 pixels are a degree, about the camera's up through the cube's centre;
  // the side facing the camera turns to the right.
  const double angle = kDragPi / 180.0;
  const glm::dvec3 c = centreOf(0);
  const glm::dvec3 up = glm::normalize(vec(camera()->GetViewUp()));
  const glm::dvec3 towardsCamera = vec(camera()->GetViewPlaneNormal());
  const glm::dvec3 rightward = glm::cross(up, towardsCamera);
  expectPoint(apply(m, c), c, 1e-12, "centre");
  expectPoint(apply(m, c + up), c + up, 1e-12, "axis");
  expectPoint(apply(m, c + towardsCamera), c + std::cos(angle) * towardsCamera + std::sin(angle) * rightward, 1e-12,
              "front");
  expectPoint(apply(m, c + rightward), c + std::cos(angle) * rightward - std::sin(angle) * towardsCamera, 1e-12,
              "right side");
  // The camera stays.
  expectPoint(cameraPosition(), before, 1e-15, "camera");
  EXPECT_EQ(zooms->count(), 0);
}

TEST_F(Viewer3DInteraction, ShiftRightDragScalesTheSelectionAboutItsCentre) {
  clickObject(0);
  clickObject(1, true);
  const glm::dvec3 before = cameraPosition();
  shiftDrag(vtkCommand::RightButtonPressEvent, vtkCommand::RightButtonReleaseEvent, {100, 100}, {0, 50});
  ASSERT_EQ(increments->count(), 1);
  const glm::dmat4 m = increment(0);
  // The centre of both cubes together.
  const glm::dvec3 c = (centreOf(0) + centreOf(1)) / 2.0;
  const glm::dvec3 v(0.001, -0.002, 0.003);
  expectPoint(apply(m, c), c, 1e-12, "centre");
  expectPoint(apply(m, c + v), c + 1.1 * v, 1e-12, "centre + v");
  expectPoint(cameraPosition(), before, 1e-15, "camera");
  EXPECT_EQ(zooms->count(), 0);
}

TEST_F(Viewer3DInteraction, ShiftMiddleDragMovesTheSelectionWithTheMouse) {
  clickObject(0);
  const glm::ivec2 at = pixelOf(centreOf(0));
  shiftDrag(vtkCommand::MiddleButtonPressEvent, vtkCommand::MiddleButtonReleaseEvent, at, {10, -6});
  ASSERT_EQ(increments->count(), 1);
  const glm::dmat4 m = increment(0);
  const glm::dvec3 c = centreOf(0);
  // A pure translation, parallel to the screen, that keeps the centre under
  // the mouse to within the small-angle estimate of the view's pixel size.
  expectPoint(glm::dvec3(m[0]), {1, 0, 0}, 1e-15, "x column");
  expectPoint(glm::dvec3(m[1]), {0, 1, 0}, 1e-15, "y column");
  expectPoint(glm::dvec3(m[2]), {0, 0, 1}, 1e-15, "z column");
  const glm::dvec3 shift = apply(m, c) - c;
  EXPECT_TRUE(std::abs(glm::dot(shift, vec(camera()->GetViewPlaneNormal()))) < 1e-15);
  const glm::dvec2 moved = displayOf(c + shift) - displayOf(c);
  EXPECT_NEAR(moved.x, 10.0, 0.5);
  EXPECT_NEAR(moved.y, -6.0, 0.3);
}

TEST_F(Viewer3DInteraction, AMoveToTheSamePositionEmitsNothing) {
  clickObject(0);
  const glm::ivec2 at{120, 80};
  send(vtkCommand::MouseMoveEvent, at, false, true);
  send(vtkCommand::LeftButtonPressEvent, at, false, true);
  send(vtkCommand::MouseMoveEvent, at, false, true);
  send(vtkCommand::MouseMoveEvent, at, false, true);
  EXPECT_EQ(increments->count(), 0);
  send(vtkCommand::MouseMoveEvent, at + glm::ivec2(1, 0), false, true);
  EXPECT_EQ(increments->count(), 1);
  send(vtkCommand::LeftButtonReleaseEvent, at + glm::ivec2(1, 0), false, true);
}

TEST_F(Viewer3DInteraction, WithoutShiftOrSelectionTheCameraMoves) {
  // A right drag dollies the camera and says so.
  const double distance = camera()->GetDistance();
  send(vtkCommand::MouseMoveEvent, {100, 100});
  send(vtkCommand::RightButtonPressEvent, {100, 100});
  send(vtkCommand::MouseMoveEvent, {100, 130});
  send(vtkCommand::RightButtonReleaseEvent, {100, 130});
  EXPECT_EQ(zooms->count(), 1);
  EXPECT_LT(camera()->GetDistance(), distance);

  // Shift and a wheel notch with nothing selected: the camera zooms.
  zooms->clear();
  const double before = camera()->GetDistance();
  send(vtkCommand::MouseWheelForwardEvent, {100, 100}, false, true);
  EXPECT_EQ(zooms->count(), 1);
  EXPECT_LT(camera()->GetDistance(), before);
  send(vtkCommand::MouseWheelBackwardEvent, {100, 100}, false, true);
  EXPECT_EQ(zooms->count(), 2);
  EXPECT_NEAR(camera()->GetDistance(), before, 1e-9 * before);
  EXPECT_EQ(increments->count(), 0);
  EXPECT_EQ(selections->count(), 0);
}

TEST_F(Viewer3DInteraction, ShiftWheelScalesTheSelectionAboutItsCentre) {
  clickObject(2);
  const double distance = camera()->GetDistance();
  send(vtkCommand::MouseWheelForwardEvent, {100, 100}, false, true);
  send(vtkCommand::MouseWheelBackwardEvent, {100, 100}, false, true);
  ASSERT_EQ(increments->count(), 2);
  const glm::dvec3 c = centreOf(2);
  const glm::dvec3 v(0.002, 0.001, -0.001);
  expectPoint(apply(increment(0), c + v), c + 0.98 * v, 1e-12, "forward");
  expectPoint(apply(increment(1), c + v), c + 1.02 * v, 1e-12, "backward");
  EXPECT_EQ(camera()->GetDistance(), distance);
  EXPECT_EQ(zooms->count(), 0);
  // Without Shift the wheel zooms even with a selection.
  send(vtkCommand::MouseWheelForwardEvent, {100, 100});
  EXPECT_EQ(zooms->count(), 1);
  EXPECT_EQ(increments->count(), 2);
}

// A camera whose view-up runs along its line of sight has no screen axes: a
// turn about them would be NaN and ruin the selected objects' poses.
TEST_F(Viewer3DInteraction, NoIncrementWithoutAUsableCameraFrame) {
  clickObject(0);
  camera()->SetViewUp(camera()->GetDirectionOfProjection());
  shiftDrag(vtkCommand::LeftButtonPressEvent, vtkCommand::LeftButtonReleaseEvent, {100, 100}, {4, 0});
  EXPECT_EQ(increments->count(), 0);
}

}  // namespace
