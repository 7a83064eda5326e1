// The camera side of the 3-D view: the cube axes after a refresh, the
// predefined views and what they fit, the clipping range, the arrow triad,
// the background, and which operations render.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRectF>

#include <vtkBillboardTextActor3D.h>
#include <vtkCamera.h>
#include <vtkMath.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkTextRenderer.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "interface/viewers/scene3d/Viewer3DReadout_test.h"
#include "interface/viewers/scene3d/Viewer3DTestSupport_test.h"
#include "interface/widgets/AxisColours.h"

namespace {

using namespace scene3d::test;

using Viewer3DView = ViewerTest;

glm::mat4 quarterTurnAboutY() { return glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0, 1, 0)); }

glm::dvec3 directionOfProjection(vtkCamera* camera) {
  double d[3];
  camera->GetDirectionOfProjection(d);
  return {d[0], d[1], d[2]};
}

void expectNear(const glm::dvec3& actual, const glm::dvec3& expected, double tolerance, const std::string& what) {
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(actual[k], expected[k], tolerance) << what << ", component " << k;
}

// Every corner of the bounds of what the scene renderer shows lies between
// the near and the far plane of its camera.
void expectVisiblePropsInsideTheClippingRange(vtkRenderer* renderer, const std::string& when) {
  double bounds[6];
  renderer->ComputeVisiblePropBounds(bounds);
  ASSERT_TRUE(vtkMath::AreBoundsInitialized(bounds)) << when;
  vtkCamera* camera = renderer->GetActiveCamera();
  double range[2];
  camera->GetClippingRange(range);
  double position[3];
  camera->GetPosition(position);
  const glm::dvec3 dop = directionOfProjection(camera);
  for (int corner = 0; corner < 8; ++corner) {
    const glm::dvec3 p(bounds[corner & 1], bounds[2 + ((corner >> 1) & 1)], bounds[4 + ((corner >> 2) & 1)]);
    const double depth = glm::dot(p - glm::dvec3(position[0], position[1], position[2]), dop);
    EXPECT_GE(depth, range[0]) << when << ", corner " << corner;
    EXPECT_LE(depth, range[1]) << when << ", corner " << corner;
  }
}

TEST_F(Viewer3DView, WithoutObjectsTheCubeAxesHoldTheEmptyBox) {
  viewer->refresh();
  const double* bounds = viewer->cubeAxes()->GetBounds();
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(bounds[2 * k], static_cast<double>(1e38f));
    EXPECT_EQ(bounds[2 * k + 1], -static_cast<double>(1e38f));
  }
}

TEST_F(Viewer3DView, ATurnedStageTurnsTheAxesButNotTheirBounds) {
  viewer->addObjectSample(sampleOf({"cube_1mm.stl"}, {0.002, 0.0, 0.0}));
  viewer->setSampleStageTransformation(quarterTurnAboutY());
  viewer->refresh();

  // The sample's box in its own frame: x from 1.5 to 2.5 mm.
  const double* bounds = viewer->cubeAxes()->GetBounds();
  EXPECT_NEAR(bounds[0], 0.0015, 1e-7);
  EXPECT_NEAR(bounds[1], 0.0025, 1e-7);
  EXPECT_NEAR(bounds[4], -0.0005, 1e-7);
  EXPECT_NEAR(bounds[5], 0.0005, 1e-7);
  // +X of the stage is -Z of the scene, +Z is +X.
  expectNear(glm::make_vec3(viewer->cubeAxes()->GetAxisBaseForX()), {0, 0, -1}, 1e-7, "x base");
  expectNear(glm::make_vec3(viewer->cubeAxes()->GetAxisBaseForY()), {0, 1, 0}, 1e-7, "y base");
  expectNear(glm::make_vec3(viewer->cubeAxes()->GetAxisBaseForZ()), {1, 0, 0}, 1e-7, "z base");
  EXPECT_EQ(viewer->cubeAxes()->GetCamera(), viewer->sceneRenderer()->GetActiveCamera());
  // The object itself is drawn turned.
  double drawn[6];
  viewer->objects()[0]->actor->GetBounds(drawn);
  EXPECT_NEAR(drawn[4], -0.0025, 1e-7);
  EXPECT_NEAR(drawn[5], -0.0015, 1e-7);
}

TEST_F(Viewer3DView, PredefinedViews) {
  viewer->addObjectSample(sampleOf({"cube_1mm.stl"}));
  struct Case {
    int view;
    glm::dvec3 towardsCamera;  // from the focal point
    glm::dvec3 viewUp;
  };
  // Isometric: 120 degrees about +Y from +Z, then 20 degrees up.
  const double c20 = std::cos(glm::radians(20.0));
  const Case cases[] = {
      {0, {c20 * std::sin(glm::radians(120.0)), std::sin(glm::radians(20.0)), c20 * std::cos(glm::radians(120.0))},
       {0, 1, 0}},
      {1, {0, 0, 1}, {0, 1, 0}},
      {2, {0, -1, 0}, {0, 0, 1}},
      {3, {1, 0, 0}, {0, 0, 1}},
      {7, {0, 0, 1}, {0, 1, 0}},  // the toolkit's default camera
  };
  for (const Case& c : cases) {
    viewer->setPredefinedView(static_cast<PredefinedView>(c.view));
    vtkCamera* camera = viewer->sceneRenderer()->GetActiveCamera();
    EXPECT_EQ(viewer->overlayRenderer()->GetActiveCamera(), camera) << "view " << c.view;
    expectNear(-directionOfProjection(camera), c.towardsCamera, 1e-9, "view " + std::to_string(c.view));
    double up[3];
    camera->GetViewUp(up);
    expectNear(glm::make_vec3(up), c.viewUp, 1e-9, "view up of view " + std::to_string(c.view));
  }
}

TEST_F(Viewer3DView, TheViewFitsAScreenMuchLargerThanTheSample) {
  ASSERT_TRUE(showViewer(*viewer));
  viewer->addObjectSample(sampleOf({"cube_1mm.stl"}));
  viewer->setScreen({0.0f, 0.0f, 0.3f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.4f, 0.3f, {0.5f, 0.5f, 1.0f, 0.8f});
  for (PredefinedView view : {PredefinedView::Isometric, PredefinedView::XY, PredefinedView::XZ}) {
    viewer->setPredefinedView(view);
    const int* size = viewer->sceneRenderer()->GetSize();
    const ScreenRectangle screen{{0.0f, 0.0f, 0.3f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.4f, 0.3f};
    for (const glm::vec3& corner : screen.corners()) {
      viewer->sceneRenderer()->SetWorldPoint(corner.x, corner.y, corner.z, 1.0);
      viewer->sceneRenderer()->WorldToDisplay();
      const double* shown = viewer->sceneRenderer()->GetDisplayPoint();
      EXPECT_GE(shown[0], 0.0) << "view " << static_cast<int>(view);
      EXPECT_LE(shown[0], size[0]) << "view " << static_cast<int>(view);
      EXPECT_GE(shown[1], 0.0) << "view " << static_cast<int>(view);
      EXPECT_LE(shown[1], size[1]) << "view " << static_cast<int>(view);
    }
  }
}

// The shown objects' box corners, the screen's corners and, with the field
// of view shown, the source are drawn inside the view with a margin of 5 %
// of its size on each side, their drawn extent centred, and the view as
// close as that allows (one extent spans the 90 %).
void expectFramed(Viewer3D_V2& viewer, const std::string& when) {
  vtkRenderer* renderer = viewer.sceneRenderer();
  const int* size = renderer->GetSize();
  ASSERT_EQ(size[0], viewer.width() * viewer.devicePixelRatio()) << when << ": the renderer has the widget's size";
  std::vector<glm::dvec3> points;
  std::vector<vtkProp3D*> props{viewer.screenActor()};
  for (const auto& object : viewer.objects()) props.push_back(object->actor);
  if (viewer.fieldOfViewVisible) {
    vtkPoints* pyramid = vtkPolyData::SafeDownCast(viewer.fieldOfViewEdgesActor()->GetMapper()->GetInput())->GetPoints();
    for (vtkIdType i = 0; i < pyramid->GetNumberOfPoints(); ++i) points.push_back(glm::make_vec3(pyramid->GetPoint(i)));
  }
  const auto [low, high] = displayExtent(renderer, props, points);
  const glm::dvec2 view(size[0], size[1]);
  for (int k = 0; k < 2; ++k) {
    const char* axis = k == 0 ? " across" : " upwards";
    EXPECT_GE(low[k], 0.05 * view[k] - 1.0) << when << axis;
    EXPECT_LE(high[k], 0.95 * view[k] + 1.0) << when << axis;
    EXPECT_NEAR((low[k] + high[k]) / 2.0, view[k] / 2.0, 0.01 * view[k]) << when << ": centred" << axis;
  }
  EXPECT_GE(std::max((high.x - low.x) / view.x, (high.y - low.y) / view.y), 0.88) << when << ": fills the view";
}

// The bundled example's set-up in outline, as the main window gives it: a
// 10 mm sample, the source 0.1 m before it, a 38.4 mm screen 0.2 m behind.
void addExampleSetUp(Viewer3D_V2& viewer) {
  ObjectSample sphere = sampleOf({"sphere_d1mm.stl"});
  sphere.scale *= 10.0;
  viewer.addObjectSample(sphere);
  viewer.setScreen({0.0f, 0.0f, 0.2f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.0384f, 0.0384f,
                   {0.5f, 0.5f, 1.0f, 0.8f});
  viewer.setSourcePosition({0.0f, 0.0f, -0.1f});
  viewer.setFieldOfViewColor({1.0f, 1.0f, 1.0f, 0.05f});
  viewer.screenVisible = true;
  viewer.fieldOfViewVisible = true;
}

// The source, the beam, the sample and the screen fill the view, centred,
// whatever its shape: the size the 3-D tab has at the window's first start,
// a larger one, a tall one, from every predefined direction.
TEST_F(Viewer3DView, TheWholeSetUpIsFramedAndCentred) {
  addExampleSetUp(*viewer);
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{826, 554}, Size{1200, 900}, Size{420, 700}}) {
    ASSERT_TRUE(showViewer(*viewer, size.width, size.height));
    for (PredefinedView view : {PredefinedView::Isometric, PredefinedView::XY, PredefinedView::XZ, PredefinedView::YZ}) {
      viewer->setPredefinedView(view);
      expectFramed(*viewer, std::to_string(size.width) + " x " + std::to_string(size.height) + ", view " +
                                std::to_string(static_cast<int>(view)));
    }
  }
}

// With a selection the view frames the selected objects alone.
TEST_F(Viewer3DView, WithASelectionTheViewFramesTheSelection) {
  ASSERT_TRUE(showViewer(*viewer, 600, 400));
  addExampleSetUp(*viewer);
  const ObjectSample side = sampleOf({"cube_1mm.stl"}, {0.03, 0.0, 0.0});
  viewer->addObjectSample(side);
  viewer->setSelection({side.uuid});
  viewer->setPredefinedView(PredefinedView::XY);
  double box[6];
  viewer->objects()[1]->actor->GetBounds(box);
  const glm::dvec2 low = shownAt(viewer->sceneRenderer(), {box[0], box[2], box[5]});
  const glm::dvec2 high = shownAt(viewer->sceneRenderer(), {box[1], box[3], box[5]});
  EXPECT_NEAR((low.y + high.y) / 2.0, 200.0, 4.0);
  EXPECT_NEAR((low.x + high.x) / 2.0, 300.0, 4.0);
  EXPECT_NEAR(high.y - low.y, 0.9 * 400.0, 4.0) << "the cube fills the height";
}

// The main window sets the view of an opened project while its 3-D tab is
// hidden: the view is framed again at the size it is shown at, and at each
// new size until the user moves the camera.
TEST_F(Viewer3DView, AViewSetWhileHiddenIsFramedAtTheSizeItIsShownAt) {
  const ObjectSample cube = sampleOf({"cube_1mm.stl"}, {-0.0015, 0.0, 0.0});
  viewer->addObjectSample(cube);
  viewer->addObjectSample(sampleOf({"sphere_d1mm.stl"}, {0.0015, 0.0, 0.0}));
  viewer->setScreen({0.0f, 0.0f, 0.01f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.0102f, 0.0051f,
                    {0.5f, 0.5f, 1.0f, 0.8f});
  viewer->setSourcePosition({0.0f, 0.0f, -0.02f});
  viewer->screenVisible = true;
  viewer->resize(1000, 300);
  viewer->setPredefinedView(PredefinedView::Isometric);
  ASSERT_TRUE(showViewer(*viewer, 420, 560));
  expectFramed(*viewer, "shown narrow");

  // A new size frames what the view change framed, whatever is selected since.
  vtkCamera* camera = viewer->sceneRenderer()->GetActiveCamera();
  viewer->setSelection({cube.uuid});
  viewer->resize(900, 200);
  QCoreApplication::processEvents();
  EXPECT_EQ(viewer->sceneRenderer()->GetActiveCamera(), camera);
  expectFramed(*viewer, "made wide");

  // Once the user has moved the camera, a new size keeps it.
  camera->Dolly(1.5);
  const double distance = camera->GetDistance();
  viewer->resize(600, 400);
  QCoreApplication::processEvents();
  EXPECT_EQ(viewer->sceneRenderer()->GetActiveCamera(), camera);
  EXPECT_EQ(camera->GetDistance(), distance);
}

// Texts of a fixed size on screen; labels only on axes with room for them.
TEST_F(Viewer3DView, AxisLabelsShowWhereTheAxisHasRoomForThem) {
  ASSERT_TRUE(showViewer(*viewer));
  vtkCubeAxesActor* axes = viewer->cubeAxes();
  EXPECT_TRUE(axes->GetUse2DMode());
  EXPECT_FALSE(axes->GetUseTextActor3D());
  const auto expectLabels = [axes](bool shown, const char* when) {
    EXPECT_EQ(axes->GetXAxisLabelVisibility(), shown) << when;
    EXPECT_EQ(axes->GetYAxisLabelVisibility(), shown) << when;
    EXPECT_EQ(axes->GetZAxisLabelVisibility(), shown) << when;
  };
  viewer->addObjectSample(sampleOf({"cube_1mm.stl"}));
  viewer->screenVisible = true;
  viewer->setScreen({0.0f, 0.0f, 0.3f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.4f, 0.3f, {0.5f, 0.5f, 1.0f, 0.8f});
  viewer->setPredefinedView(PredefinedView::Isometric);
  expectLabels(false, "a speck before a 40 cm screen");

  // Zoomed in on the cube: the zoom refreshes.
  vtkCamera* camera = viewer->sceneRenderer()->GetActiveCamera();
  camera->SetFocalPoint(0.0, 0.0, 0.0);
  camera->SetPosition(0.0015, 0.0015, -0.0015);
  viewer->refresh();
  expectLabels(true, "zoomed in");
}

// The drawn rectangle of an axis title: its text's box about its anchor,
// the arrow tip moved by the title's display offset.
QRectF titleRect(Viewer3D_V2& viewer, int axis) {
  vtkBillboardTextActor3D* title = viewer.axisTitle(axis);
  int box[4];
  EXPECT_TRUE(vtkTextRenderer::GetInstance()->GetBoundingBox(title->GetTextProperty(), title->GetInput(), box,
                                                             viewer.renderWindow()->GetDPI()));
  const double* at = title->GetPosition();
  const glm::dvec2 anchor = shownAt(viewer.sceneRenderer(), glm::make_vec3(at)) +
                            glm::dvec2(title->GetDisplayOffset()[0], title->GetDisplayOffset()[1]);
  return QRectF(anchor.x + box[0], anchor.y + box[2], box[1] - box[0], box[3] - box[2]);
}

// Each axis is named with the unit its labels read in, by the size of the
// sample along it.
TEST_F(Viewer3DView, AxisTitlesNameTheUnitOfTheLabels) {
  struct Case {
    const char* mesh;
    double scale;
    const char* unit;
  };
  const Case cases[] = {
      {nullptr, 1.0, "m"},               // no objects
      {"cube_1mm.stl", 1.0, "\u00b5m"},  // +-0.5 mm
      {"sphere_d1mm.stl", 10.0, "mm"},   // +-5 mm
      {"cube_1mm.stl", 900.0, "mm"},     // +-0.45 m
      {"cube_1mm.stl", 4000.0, "m"},     // +-2 m
  };
  for (const Case& c : cases) {
    viewer->clearObjects();
    if (c.mesh) {
      ObjectSample sample = sampleOf({c.mesh});
      sample.scale *= c.scale;
      viewer->addObjectSample(sample);
    }
    viewer->refresh();
    const std::string what = std::string(c.mesh ? c.mesh : "nothing") + " x " + std::to_string(c.scale);
    EXPECT_EQ(std::string(viewer->axisTitle(0)->GetInput()), std::string("X (") + c.unit + ")") << what;
    EXPECT_EQ(std::string(viewer->axisTitle(1)->GetInput()), std::string("Y (") + c.unit + ")") << what;
    EXPECT_EQ(std::string(viewer->axisTitle(2)->GetInput()), std::string("Z (") + c.unit + ")") << what;
  }
}

// Framed whole, the example's sample is a few pixels wide: its box shows no
// labels, but the three titles show beyond the arrow tips, inside the view,
// none over another; zoomed onto the sample they stay apart.
TEST_F(Viewer3DView, AxisTitlesShowInsideTheViewWithoutCoveringEachOther) {
  ASSERT_TRUE(showViewer(*viewer, 826, 554));
  addExampleSetUp(*viewer);
  viewer->setPredefinedView(PredefinedView::Isometric);
  vtkCamera* camera = viewer->sceneRenderer()->GetActiveCamera();
  for (const char* when : {"framed whole", "zoomed onto the sample"}) {
    const QRectF view(0.0, 0.0, viewer->sceneRenderer()->GetSize()[0], viewer->sceneRenderer()->GetSize()[1]);
    std::vector<QRectF> rects;
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_TRUE(viewer->axisTitle(axis)->GetVisibility()) << when << ", axis " << axis;
      EXPECT_TRUE(viewer->sceneRenderer()->HasViewProp(viewer->axisTitle(axis))) << when << ", axis " << axis;
      rects.push_back(titleRect(*viewer, axis));
      EXPECT_TRUE(view.contains(rects.back())) << when << ", axis " << axis;
      EXPECT_GT(rects.back().width(), 20.0) << when << ", axis " << axis << ": a readable size";
    }
    for (int a = 0; a < 3; ++a)
      for (int b = a + 1; b < 3; ++b)
        EXPECT_FALSE(rects[a].intersects(rects[b])) << when << ", axes " << a << " and " << b;
    camera->SetFocalPoint(0.0, 0.0, 0.0);
    camera->SetPosition(0.02, 0.01, -0.025);
    viewer->refresh();
  }
}

TEST_F(Viewer3DView, TheFieldOfViewStaysHiddenAfterAViewChangeUnlessAskedFor) {
  viewer->setScreen({0.0f, 0.0f, 0.1f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.02f, 0.02f, {0.5f, 0.5f, 1.0f, 0.8f});
  viewer->setSourcePosition({0.0f, 0.0f, -0.1f});
  ASSERT_NE(viewer->fieldOfViewFacesActor(), nullptr);
  EXPECT_TRUE(viewer->fieldOfViewFacesActor()->GetVisibility());

  viewer->setPredefinedView(PredefinedView::XY);
  EXPECT_FALSE(viewer->fieldOfViewFacesActor()->GetVisibility());
  EXPECT_FALSE(viewer->fieldOfViewEdgesActor()->GetVisibility());
  // The screen is rebuilt by every refresh, visible.
  EXPECT_TRUE(viewer->screenActor()->GetVisibility());
  EXPECT_TRUE(viewer->sceneRenderer()->HasViewProp(viewer->screenActor()));

  viewer->fieldOfViewVisible = true;
  viewer->setPredefinedView(PredefinedView::XY);
  EXPECT_TRUE(viewer->fieldOfViewFacesActor()->GetVisibility());
  EXPECT_TRUE(viewer->fieldOfViewEdgesActor()->GetVisibility());
}

TEST_F(Viewer3DView, AMeshAHundredMetresAwayIsDrawnAfterAViewReset) {
  ASSERT_TRUE(showViewer(*viewer));
  ObjectSample far = sampleOf({"cube_1mm.stl"}, {100.0, 0.0, 0.0}, {1.0f, 0.0f, 1.0f, 1.0f});
  far.scale = glm::dvec3(10.0);  // a cube of 10 m
  viewer->addObjectSample(far);
  viewer->setBackgroundColors(Qt::black, Qt::black);
  viewer->setPredefinedView(PredefinedView::Isometric);

  expectVisiblePropsInsideTheClippingRange(viewer->sceneRenderer(), "after the reset");
  // Lit magenta: red and blue alike, no green.
  const int magenta = countPixels(frame(*viewer), [](QRgb p) {
    return qRed(p) > 60 && std::abs(qRed(p) - qBlue(p)) < 12 && qGreen(p) < 20;
  });
  EXPECT_GT(magenta, 20);
}

// What the clipping range must never hide: the sample where the camera shows
// it, whatever else the view holds. A photon of the Monte Carlo preview that
// missed the panel is drawn to the end of its flight, a kilometre away; the
// phase-contrast example's 0.15 mm sphere, selected, is framed from a third
// of a millimetre inside a set-up half a metre long on each side. In both the
// sphere's magenta covers a good part of its box as drawn.
TEST_F(Viewer3DView, TheSampleStaysDrawnWhateverTheViewHolds) {
  const glm::vec4 magentaColour(1.0f, 0.0f, 1.0f, 1.0f);
  struct Row {
    const char* name;
    std::function<void(Viewer3D_V2&)> build;
  };
  const Row rows[] = {
      {"a far track end",
       [&](Viewer3D_V2& view) {
         addExampleSetUp(view);
         view.setObjectColor(0, magentaColour);
         view.setPredefinedView(PredefinedView::Isometric);
         view.drawSegment({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.1f}, {1.0f, 1.0f, 0.0f});
         view.drawSegment({0.0f, 0.0f, 0.1f}, {30.0f, 0.0f, 1000.0f}, {1.0f, 1.0f, 0.0f});
         view.drawPoint({30.0f, 0.0f, 1000.0f}, {1.0f, 1.0f, 1.0f});
         view.refresh();
       }},
      {"a 0.15 mm body framed in a 0.5 m set-up",
       [&](Viewer3D_V2& view) {
         ObjectSample sphere = sampleOf({"sphere_d1mm.stl"}, glm::dvec3(0.0), magentaColour);
         sphere.scale *= 0.15;
         view.addObjectSample(sphere);
         view.setScreen({0.0f, 0.0f, 0.5f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.0128f, 0.0128f,
                        {0.5f, 0.5f, 1.0f, 0.8f});
         view.setSourcePosition({0.0f, 0.0f, -0.5f});
         view.screenVisible = true;
         view.fieldOfViewVisible = true;
         view.setSelection({sphere.uuid});
         view.setPredefinedView(PredefinedView::Isometric);
       }},
  };
  const auto magenta = [](QRgb p) { return qRed(p) > 60 && std::abs(qRed(p) - qBlue(p)) < 16 && qGreen(p) < qRed(p) / 2; };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    viewer = std::make_unique<Viewer3D_V2>();
    ASSERT_TRUE(showViewer(*viewer));
    viewer->setBackgroundColors(Qt::black, Qt::black);
    row.build(*viewer);
    const auto [low, high] = displayExtent(viewer->sceneRenderer(), {viewer->objects().front()->actor}, {});
    const double boxPixels = (high.x - low.x) * (high.y - low.y);
    ASSERT_GT(boxPixels, 100.0) << "the sphere's box as drawn";
    EXPECT_GT(countPixels(frame(*viewer), magenta), 0.15 * boxPixels);
  }
}

TEST_F(Viewer3DView, TheClippingRangeHoldsWhileTheCameraTurnsOrPans) {
  viewer->addObjectSample(sampleOf({"cube_1mm.stl"}));
  // A long narrow screen across the view first (its height in depth), so a
  // quarter turn brings its whole width into depth.
  viewer->setScreen({0.0f, 0.0f, 0.05f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.4f, 0.02f, {0.5f, 0.5f, 1.0f, 0.8f});
  viewer->setPredefinedView(PredefinedView::XZ);
  vtkCamera* camera = viewer->sceneRenderer()->GetActiveCamera();
  expectVisiblePropsInsideTheClippingRange(viewer->sceneRenderer(), "after the reset");

  // What the trackball style does without a refresh.
  camera->Azimuth(90.0);
  expectVisiblePropsInsideTheClippingRange(viewer->sceneRenderer(), "after a turn");
  camera->Elevation(60.0);
  camera->OrthogonalizeViewUp();
  camera->Roll(30.0);
  expectVisiblePropsInsideTheClippingRange(viewer->sceneRenderer(), "after a second turn");
  double focal[3];
  double position[3];
  double up[3];
  camera->GetFocalPoint(focal);
  camera->GetPosition(position);
  camera->GetViewUp(up);
  const double shift = 0.3 * camera->GetDistance();
  camera->SetFocalPoint(focal[0] + shift * up[0], focal[1] + shift * up[1], focal[2] + shift * up[2]);
  camera->SetPosition(position[0] + shift * up[0], position[1] + shift * up[1], position[2] + shift * up[2]);
  expectVisiblePropsInsideTheClippingRange(viewer->sceneRenderer(), "after a pan");
}

TEST_F(Viewer3DView, TheTriadShowsTheStagesAxesInGreenRedAndBlue) {
  struct Case {
    glm::mat4 stage;
    glm::dvec3 directions[3];
  };
  const Case cases[] = {
      {glm::mat4(1.0f), {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {quarterTurnAboutY(), {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}},
  };
  for (const Case& c : cases) {
    viewer->setSampleStageTransformation(c.stage);
    viewer->refresh();
    const double scale = 0.1 * viewer->sceneRenderer()->GetActiveCamera()->GetDistance();
    for (int i = 0; i < 3; ++i) {
      double origin[3] = {0, 0, 0};
      double tip[3] = {1, 0, 0};  // an arrow points along +X before its transform
      viewer->arrowTransform(i)->TransformPoint(origin, origin);
      viewer->arrowTransform(i)->TransformPoint(tip, tip);
      const glm::dvec3 direction = (glm::make_vec3(tip) - glm::make_vec3(origin)) / scale;
      expectNear(direction, c.directions[i], 1e-6, "arrow " + std::to_string(i));
    }
  }
  // The colours the transformation table gives its X, Y and Z headers.
  for (int i = 0; i < 3; ++i) {
    const QColor axis = axiscolours::of(i);
    EXPECT_EQ(glm::make_vec3(viewer->arrowActor(i)->GetProperty()->GetColor()),
              glm::dvec3(axis.redF(), axis.greenF(), axis.blueF()))
        << "arrow " << i;
  }
  EXPECT_GT(axiscolours::of(0).greenF(), axiscolours::of(0).redF()) << "X green";
  EXPECT_GT(axiscolours::of(1).redF(), axiscolours::of(1).blueF()) << "Y red";
  EXPECT_GT(axiscolours::of(2).blueF(), axiscolours::of(2).greenF()) << "Z blue";
}

TEST_F(Viewer3DView, TheTopColourIsDrawnAtTheTop) {
  ASSERT_TRUE(showViewer(*viewer));
  const QColor top(200, 40, 40);
  const QColor bottom(40, 40, 200);
  viewer->setBackgroundColors(top, bottom);
  EXPECT_EQ(viewer->backgroundColorTop(), top);
  EXPECT_EQ(viewer->backgroundColorBottom(), bottom);
  EXPECT_TRUE(viewer->sceneRenderer()->GetGradientBackground());
  viewer->refresh();
  const QImage image = frame(*viewer);
  const QColor topEdge = image.pixelColor(4, 1);
  const QColor bottomEdge = image.pixelColor(4, image.height() - 2);
  EXPECT_GT(topEdge.red(), 180) << "top edge " << topEdge.name().toStdString();
  EXPECT_LT(topEdge.blue(), 60) << "top edge " << topEdge.name().toStdString();
  EXPECT_GT(bottomEdge.blue(), 180) << "bottom edge " << bottomEdge.name().toStdString();
  EXPECT_LT(bottomEdge.red(), 60) << "bottom edge " << bottomEdge.name().toStdString();
}

TEST_F(Viewer3DView, OnlyRefreshAndViewChangesRender) {
  ASSERT_TRUE(showViewer(*viewer));
  RenderCounter renders(viewer->sceneRenderer());
  const ObjectSample sample = sampleOf({"cube_1mm.stl"});
  viewer->addObjectSample(sample);
  viewer->setObjectColor(0, {1.0f, 0.0f, 0.0f, 1.0f});
  viewer->setObjectDisplayMode(0, true, 1);
  viewer->setObjectTransformation(0, glm::mat4(2.0f));
  viewer->setSampleStageTransformation(quarterTurnAboutY());
  viewer->setSelection({sample.uuid});
  viewer->setScreen({0.0f, 0.0f, 0.1f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.02f, 0.02f, {0.5f, 0.5f, 1.0f, 0.8f});
  viewer->setSourcePosition({0.0f, 0.0f, -0.1f});
  viewer->setFieldOfViewColor({1.0f, 1.0f, 1.0f, 0.1f});
  viewer->setScreenImage(allocateMemoryImage(ImageDataType::Float32, 4, 4, 1));
  viewer->setScreenContrast(0.0, 2.0);
  viewer->updateScreen();
  viewer->updateFieldOfView();
  viewer->drawPoint({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
  viewer->drawSegment({0.0f, 0.0f, 0.0f}, {0.01f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
  viewer->setLineWidth(3.0f);
  viewer->setPointSize(3.0f);
  viewer->setBackgroundColors(Qt::gray, Qt::darkGray);
  viewer->clearPoints();
  viewer->clearSegments();
  viewer->clearScreenImage();
  viewer->clearObjects();
  EXPECT_EQ(renders.count(), 0);

  viewer->refresh();
  EXPECT_EQ(renders.count(), 1);
  viewer->setPredefinedView(PredefinedView::YZ);
  EXPECT_EQ(renders.count(), 2);
}

}  // namespace
