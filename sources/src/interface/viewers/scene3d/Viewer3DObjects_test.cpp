// Sample objects in the 3-D view: one object per loaded mesh, their actors in
// the two renderers through adding, hiding, selecting and clearing, their
// poses, colours and display modes, and the signals of the interaction style.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <vtkCamera.h>
#include <vtkCommand.h>
#include <vtkPolyData.h>
#include <vtkMatrix4x4.h>
#include <vtkProperty.h>
#include <vtkSphereSource.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <vtkActor2DCollection.h>

#include "interface/testing/EventWait.h"
#include "interface/testing/QtPrinters.h"
#include "interface/viewers/scene3d/Viewer3DReadout_test.h"
#include "interface/viewers/scene3d/Viewer3DTestSupport_test.h"

namespace {

using namespace scene3d::test;

using Viewer3DObjects = ViewerTest;

// A pose without symmetry, so a transposed or reordered product shows.
glm::mat4 skewedPose() {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(0.01f, -0.02f, 0.03f));
  m = glm::rotate(m, 0.4f, glm::vec3(1.0f, 2.0f, 0.5f));
  return glm::scale(m, glm::vec3(0.001f, 0.002f, 0.0015f));
}

glm::mat4 quarterTurnAboutY() { return glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0, 1, 0)); }

void expectActorPose(vtkActor* actor, const glm::mat4& expected) {
  vtkMatrix4x4* matrix = actor->GetUserTransform()->GetMatrix();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_NEAR(matrix->GetElement(i, j), expected[j][i], 1e-7) << "row " << i << ", column " << j;
}

TEST_F(Viewer3DObjects, OneObjectPerLoadedMeshInMapOrder) {
  ObjectSample sample = sampleOf({"sphere_d1mm.stl", "cube_1mm.stl"});
  // Not read yet: skipped.
  sample.addMesh("later.stl", std::make_shared<Mesh>());
  viewer->addObjectSample(sample);

  ASSERT_EQ(viewer->objects().size(), 2u);
  // The map orders the keys: "cube_1mm.stl" before "sphere_d1mm.stl".
  EXPECT_EQ(viewer->objects()[0]->polyData.GetPointer(), builtInMesh("cube_1mm.stl")->polyData.GetPointer());
  EXPECT_EQ(viewer->objects()[1]->polyData.GetPointer(), builtInMesh("sphere_d1mm.stl")->polyData.GetPointer());
  for (const auto& object : viewer->objects()) {
    EXPECT_EQ(object->uuid, sample.uuid);
    EXPECT_EQ(object->color, (std::array<double, 4>{sample.color.r, sample.color.g, sample.color.b, sample.color.a}));
    EXPECT_EQ(object->outlineColor, (std::array<double, 4>{1.0, 128.0 / 255.0, 0.0, 1.0}));
    double outline[3];
    object->outlineActor->GetProperty()->GetColor(outline);
    EXPECT_DOUBLE_EQ(outline[1], 128.0 / 255.0);
    // The sample's transform, narrowed to float.
    expectActorPose(object->actor, glm::mat4(sample.getTransform()));
  }
  // The style has the list.
  EXPECT_EQ(viewer->interactionStyle()->objects().size(), 2u);
}

TEST_F(Viewer3DObjects, ActorsThroughAddHideSelectAndClear) {
  vtkRenderer* scene = viewer->sceneRenderer();
  vtkRenderer* overlay = viewer->overlayRenderer();
  const int sceneBefore = propCount(scene);
  EXPECT_EQ(propCount(overlay), 0);

  const ObjectSample two = sampleOf({"cube_1mm.stl", "sphere_d1mm.stl"});
  const ObjectSample one = sampleOf({"cube_1mm.stl"}, {0.003, 0.0, 0.0});
  viewer->addObjectSample(two);
  viewer->addObjectSample(one);
  EXPECT_EQ(propCount(scene), sceneBefore + 3);

  viewer->setObjectDisplayMode(1, false, 0);
  EXPECT_EQ(propCount(scene), sceneBefore + 2);
  EXPECT_FALSE(scene->HasViewProp(viewer->objects()[1]->actor));

  viewer->setSelection({two.uuid});
  EXPECT_EQ(propCount(overlay), 2);
  // Hiding a selected object hides its glow; showing it shows both again.
  viewer->setObjectDisplayMode(0, false, 0);
  EXPECT_EQ(propCount(overlay), 1);
  viewer->setObjectDisplayMode(0, true, 0);
  viewer->setObjectDisplayMode(0, true, 0);  // already shown: nothing doubles
  EXPECT_EQ(propCount(scene), sceneBefore + 2);
  EXPECT_EQ(propCount(overlay), 2);

  // The glow goes at once; the style keeps its old selection until the next mesh.
  viewer->clearObjects();
  EXPECT_EQ(propCount(scene), sceneBefore);
  EXPECT_EQ(propCount(overlay), 0);
  EXPECT_TRUE(viewer->objects().empty());
  EXPECT_EQ(viewer->interactionStyle()->selection().size(), 2u);

  viewer->addObjectSample(one);
  EXPECT_EQ(propCount(scene), sceneBefore + 1);
  EXPECT_EQ(propCount(overlay), 0);
  EXPECT_TRUE(viewer->interactionStyle()->selection().empty());
  ASSERT_EQ(viewer->interactionStyle()->objects().size(), 1u);
  EXPECT_EQ(viewer->interactionStyle()->objectOf(viewer->objects()[0]->actor), viewer->objects()[0].GetPointer());
}

TEST_F(Viewer3DObjects, HiddenSampleIsListedAndBoundedButNotDrawn) {
  ObjectSample hidden = sampleOf({"cube_1mm.stl"}, {0.01, 0.0, 0.0});
  hidden.visible = false;
  viewer->addObjectSample(hidden);

  ASSERT_EQ(viewer->objects().size(), 1u);
  EXPECT_FALSE(viewer->objects()[0]->visible);
  EXPECT_FALSE(viewer->sceneRenderer()->HasViewProp(viewer->objects()[0]->actor));
  viewer->refresh();
  const double* bounds = viewer->cubeAxes()->GetBounds();
  EXPECT_NEAR(bounds[0], 0.0095, 1e-7);
  EXPECT_NEAR(bounds[1], 0.0105, 1e-7);

  viewer->setObjectDisplayMode(0, true, 0);
  EXPECT_TRUE(viewer->objects()[0]->visible);
  EXPECT_TRUE(viewer->sceneRenderer()->HasViewProp(viewer->objects()[0]->actor));
}

TEST_F(Viewer3DObjects, EveryObjectIsDrawnAtStageTimesPose) {
  viewer->addMesh(builtInMesh("cube_1mm.stl")->polyData, skewedPose(), 7, ObjectSample(), true, 0);
  expectActorPose(viewer->objects()[0]->actor, skewedPose());

  viewer->setSampleStageTransformation(quarterTurnAboutY());
  expectActorPose(viewer->objects()[0]->actor, quarterTurnAboutY() * skewedPose());
  // Objects added later are posed by the stage as well.
  viewer->addMesh(builtInMesh("cube_1mm.stl")->polyData, glm::mat4(1.0f), 8, ObjectSample(), true, 0);
  expectActorPose(viewer->objects()[1]->actor, quarterTurnAboutY());

  const glm::mat4 moved = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.005f, 0.0f));
  viewer->setObjectTransformation(1, moved);
  expectActorPose(viewer->objects()[1]->actor, quarterTurnAboutY() * moved);
  EXPECT_EQ(viewer->sampleStageTransformation(), quarterTurnAboutY());
}

TEST_F(Viewer3DObjects, AnEqualPoseLeavesTheTransformUntouched) {
  viewer->addMesh(builtInMesh("cube_1mm.stl")->polyData, skewedPose(), 7, ObjectSample(), true, 0);
  vtkTransform* transform = viewer->objects()[0]->transform;
  const vtkMTimeType before = transform->GetMTime();

  viewer->setObjectTransformation(0, skewedPose());
  EXPECT_EQ(transform->GetMTime(), before);

  glm::mat4 oneElement = skewedPose();
  oneElement[3][1] = std::nextafter(oneElement[3][1], 1.0f);
  viewer->setObjectTransformation(0, oneElement);
  EXPECT_GT(transform->GetMTime(), before);
  expectActorPose(viewer->objects()[0]->actor, oneElement);

  // NaN never equals itself: the pose is applied again each time.
  glm::mat4 withNaN = skewedPose();
  withNaN[0][0] = std::numeric_limits<float>::quiet_NaN();
  viewer->setObjectTransformation(0, withNaN);
  const vtkMTimeType afterNaN = transform->GetMTime();
  viewer->setObjectTransformation(0, withNaN);
  EXPECT_GT(transform->GetMTime(), afterNaN);
}

TEST_F(Viewer3DObjects, SettersIgnoreAnIndexBeyondTheObjects) {
  viewer->addObjectSample(sampleOf({"cube_1mm.stl"}));
  const auto before = viewer->objects()[0]->color;
  viewer->setObjectColor(1, {1.0f, 0.0f, 0.0f, 1.0f});
  viewer->setObjectDisplayMode(1, false, 1);
  viewer->setObjectTransformation(1, skewedPose());
  EXPECT_EQ(viewer->objects()[0]->color, before);
  EXPECT_TRUE(viewer->objects()[0]->visible);
  EXPECT_EQ(viewer->objects().size(), 1u);
}

// Lines so wide that they pile up on the pixels (each layer drawn, and
// blended where translucent) are drawn narrower, down to one pixel, the
// setting kept; lines that do not keep the width set.
TEST_F(Viewer3DObjects, WideLinesThatPileUpAreDrawnNarrower) {
  const struct {
    int longitude, latitude;
    float width;
    bool narrower;
  } cases[] = {{128, 82, 200.0f, true}, {8, 6, 4.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.longitude);
    viewer = std::make_unique<Viewer3D_V2>();
    vtkNew<vtkSphereSource> sphere;
    sphere->SetThetaResolution(c.longitude);
    sphere->SetPhiResolution(c.latitude);
    sphere->Update();
    ObjectSample sample;
    sample.color = {0.3f, 0.5f, 0.9f, 0.5f};
    viewer->addMesh(sphere->GetOutput(), glm::mat4(1.0f), 1, sample, true, 1);
    viewer->setLineWidth(c.width);
    ASSERT_TRUE(showViewer(*viewer));
    viewer->refresh();
    const double drawn = viewer->objects()[0]->actor->GetProperty()->GetLineWidth();
    EXPECT_EQ(viewer->lineWidth(), c.width) << "the setting stays";
    if (c.narrower)
      EXPECT_TRUE(drawn >= 1.0 && drawn < c.width) << drawn;
    else
      EXPECT_EQ(drawn, c.width);
  }
}

TEST_F(Viewer3DObjects, ColoursDisplayModesLineWidthAndPointSize) {
  viewer->addObjectSample(sampleOf({"cube_1mm.stl"}));
  viewer->setObjectColor(0, {0.1f, 0.2f, 0.3f, 0.5f});
  vtkProperty* property = viewer->objects()[0]->actor->GetProperty();
  EXPECT_DOUBLE_EQ(property->GetOpacity(), 0.5f);
  EXPECT_DOUBLE_EQ(property->GetColor()[2], 0.3f);

  viewer->setLineWidth(2.5f);
  viewer->setPointSize(4.0f);
  EXPECT_EQ(viewer->lineWidth(), 2.5f);
  EXPECT_EQ(viewer->pointSize(), 4.0f);
  EXPECT_FLOAT_EQ(property->GetLineWidth(), 2.5f);
  EXPECT_FLOAT_EQ(property->GetPointSize(), 4.0f);
  // Within what the driver draws, whatever is asked: a size set before the
  // first frame from then on.
  viewer->setLineWidth(1e30f);
  ASSERT_TRUE(showViewer(*viewer, 200, 150));
  viewer->renderWindow()->Render();
  const DrawableSizes drawable = viewer->drawableSizes();
  std::printf("The driver draws lines %g to %g and points %g to %g pixels wide.\n", drawable.lineWidth.lowest,
              drawable.lineWidth.highest, drawable.pointSize.lowest, drawable.pointSize.highest);
  EXPECT_EQ(viewer->lineWidth(), drawable.lineWidth.highest);
  for (const float asked : {1e30f, 0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
    viewer->setLineWidth(asked);
    viewer->setPointSize(asked);
    EXPECT_TRUE(drawable.lineWidth.holds(viewer->lineWidth())) << asked;
    EXPECT_TRUE(drawable.pointSize.holds(viewer->pointSize())) << asked;
    EXPECT_EQ(property->GetLineWidth(), viewer->lineWidth()) << asked;
  }
  EXPECT_TRUE(drawable.lineWidth.lowest >= 1.0 && drawable.lineWidth.highest < 1e4) << drawable.lineWidth.highest;
  EXPECT_TRUE(drawable.pointSize.lowest >= 1.0 && drawable.pointSize.highest < 1e4) << drawable.pointSize.highest;
  viewer->setLineWidth(2.5f);
  viewer->setPointSize(4.0f);

  viewer->setObjectDisplayMode(0, true, 1);
  EXPECT_EQ(property->GetRepresentation(), VTK_WIREFRAME);
  // Mode 3 is kept and changes nothing else.
  viewer->setObjectDisplayMode(0, true, 3);
  EXPECT_EQ(viewer->objects()[0]->displayMode, 3);
  EXPECT_EQ(property->GetRepresentation(), VTK_WIREFRAME);

  // A new object takes the current width and size.
  viewer->addObjectSample(sampleOf({"sphere_d1mm.stl"}));
  EXPECT_FLOAT_EQ(viewer->objects()[1]->actor->GetProperty()->GetLineWidth(), 2.5f);
  EXPECT_FLOAT_EQ(viewer->objects()[1]->actor->GetProperty()->GetPointSize(), 4.0f);
}

TEST_F(Viewer3DObjects, SelectionByUuidSelectsEveryMeshOfTheSampleAndEmitsNothing) {
  const ObjectSample a = sampleOf({"cube_1mm.stl", "sphere_d1mm.stl"});
  const ObjectSample b = sampleOf({"cube_1mm.stl"}, {0.003, 0.0, 0.0});
  viewer->addObjectSample(b);
  viewer->addObjectSample(a);
  QSignalSpy viewerSignal(viewer.get(), &Viewer3D_V2::objectSelectionChanged);
  QSignalSpy styleSignal(viewer->interactionStyle(), &MyMouseInteractor::objectSelectionChanged);
  MyMouseInteractor* style = viewer->interactionStyle();

  viewer->setSelection({a.uuid});
  ASSERT_EQ(style->selection().size(), 2u);
  // In object order.
  EXPECT_EQ(style->selection()[0], viewer->objects()[1]->actor.GetPointer());
  EXPECT_EQ(style->selection()[1], viewer->objects()[2]->actor.GetPointer());
  EXPECT_TRUE(viewer->overlayRenderer()->HasViewProp(viewer->objects()[1]->outlineActor));
  EXPECT_TRUE(viewer->overlayRenderer()->HasViewProp(viewer->objects()[2]->outlineActor));

  viewer->setSelection({b.uuid, a.uuid});
  EXPECT_EQ(style->selection().size(), 3u);
  EXPECT_EQ(style->selection()[0], viewer->objects()[0]->actor.GetPointer());

  viewer->setSelection({12345});
  EXPECT_TRUE(style->selection().empty());
  EXPECT_EQ(propCount(viewer->overlayRenderer()), 0);
  EXPECT_EQ(viewerSignal.count(), 0);
  EXPECT_EQ(styleSignal.count(), 0);
}

TEST_F(Viewer3DObjects, TheStylesResultsAreForwarded) {
  QSignalSpy selection(viewer.get(), &Viewer3D_V2::objectSelectionChanged);
  QSignalSpy transformation(viewer.get(), &Viewer3D_V2::selectedObjectsTransformation);
  MyMouseInteractor* style = viewer->interactionStyle();
  EXPECT_STREQ(style->GetClassName(), "MyMouseInteractor");
  EXPECT_FALSE(style->GetAutoAdjustCameraClippingRange());
  EXPECT_EQ(style->GetDefaultRenderer(), viewer->sceneRenderer());

  emit style->objectSelectionChanged({3, 1, 2});
  ASSERT_EQ(selection.count(), 1);
  EXPECT_EQ(selection[0][0].value<std::vector<uint64_t>>(), (std::vector<uint64_t>{3, 1, 2}));

  // The increments that come between two frames are told together, the
  // later applied after the earlier, before the next frame or at a release.
  const glm::dmat4 move = glm::translate(glm::dmat4(1.0), glm::dvec3(1.0, 2.0, 3.0));
  const glm::dmat4 grow = glm::scale(glm::dmat4(1.0), glm::dvec3(2.0));
  emit style->selectedObjectsTransformation(move);
  emit style->selectedObjectsTransformation(grow);
  EXPECT_EQ(transformation.count(), 0);
  emit style->buttonReleased();
  ASSERT_EQ(transformation.count(), 1);
  EXPECT_EQ(transformation[0][0].value<glm::dmat4>(), grow * move);
  emit style->selectedObjectsTransformation(move);
  viewer->refresh();
  ASSERT_EQ(transformation.count(), 2);
  EXPECT_EQ(transformation[1][0].value<glm::dmat4>(), move);
  emit style->buttonReleased();
  viewer->refresh();
  EXPECT_EQ(transformation.count(), 2) << "nothing more to tell";

  // A zoom refreshes: the triad follows the camera distance.
  vtkCamera* camera = viewer->sceneRenderer()->GetActiveCamera();
  camera->Dolly(4.0);
  emit style->zoomChanged();
  double scale[3];
  viewer->arrowTransform(0)->GetScale(scale);
  EXPECT_NEAR(scale[0], 0.1 * camera->GetDistance(), 1e-9 * camera->GetDistance());
}

// A scene of many objects is built in one pass, its objects come into the
// view some hundreds a frame, the note counting them, and what the host set
// meanwhile on those still to come (a colour, a hidden object, a selection)
// holds once they are there. A view that does not show keeps them waiting.
TEST_F(Viewer3DObjects, ABatchOfManyObjectsComesIntoTheViewAFewHundredAFrame) {
  constexpr int kCount = 1200;
  std::vector<ObjectSample> samples;
  for (int i = 0; i < kCount; ++i) samples.push_back(sampleOf({"cube_1mm.stl"}, {0.0015 * (i % 40), 0.0015 * (i / 40), 0.0}));
  // The objects drawn: by their own actors in the scene renderer, or merged.
  const auto drawn = [this] {
    int count = 0;
    for (const auto& object : viewer->objects())
      if (object->built() && (viewer->sceneRenderer()->HasViewProp(object->actor) || object->merged)) ++count;
    return count;
  };
  {
    const Viewer3D_V2::Batch batch(*viewer);
    for (const ObjectSample& sample : samples) viewer->addObjectSample(sample);
  }
  constexpr std::size_t kFirst = Viewer3D_V2::kFewestObjectsPerFrame;
  ASSERT_EQ(viewer->objects().size(), std::size_t{kCount});
  EXPECT_EQ(viewer->objectsToBuild(), kCount - kFirst);
  EXPECT_TRUE(viewer->objects()[kFirst - 1]->built());
  EXPECT_FALSE(viewer->objects()[kFirst]->built());
  EXPECT_EQ(drawn(), static_cast<int>(kFirst));
  EXPECT_EQ(std::string(viewer->simplifiedNote()->GetInput()), "Drawing the scene: 100 of 1200 objects...");

  viewer->setObjectColor(kCount - 1, {1.0f, 0.0f, 0.0f, 0.5f});
  viewer->setObjectDisplayMode(kCount - 2, false, 1);
  viewer->setSelection({samples[kCount - 3].uuid});
  // A click meanwhile cannot reach that object: the view tells it selected still.
  QSignalSpy told(viewer.get(), &Viewer3D_V2::objectSelectionChanged);
  emit viewer->interactionStyle()->objectSelectionChanged({});
  ASSERT_EQ(told.count(), 1);
  EXPECT_EQ(told[0][0].value<std::vector<uint64_t>>(), std::vector<uint64_t>{samples[kCount - 3].uuid});
  kvr::test::settle(200);
  EXPECT_EQ(viewer->objectsToBuild(), kCount - kFirst) << "a hidden view waits";

  RenderCounter renders(viewer->sceneRenderer());
  ASSERT_TRUE(showViewer(*viewer));
  ASSERT_TRUE(kvr::test::waitFor([this] { return viewer->objectsToBuild() == 0; }, 60000));
  EXPECT_GE(renders.count(), 2) << "a frame for each part";
  EXPECT_EQ(drawn(), kCount - 1) << "all but the hidden one";
  // So many small parts are drawn as one, but the selected one, which glows.
  vtkActor* merged = viewer->mergedActor(false);
  ASSERT_NE(merged, nullptr);
  EXPECT_TRUE(viewer->sceneRenderer()->HasViewProp(merged));
  EXPECT_EQ(vtkPolyData::SafeDownCast(merged->GetMapper()->GetInput())->GetNumberOfPolys(),
            (kCount - 3) * viewer->objects()[0]->polyData->GetNumberOfPolys())
      << "the opaque ones but the selected one";
  ASSERT_NE(viewer->mergedActor(true), nullptr) << "the translucent one";
  EXPECT_TRUE(viewer->sceneRenderer()->HasViewProp(viewer->objects()[kCount - 3]->actor));
  const MyVtkObject& coloured = *viewer->objects()[kCount - 1];
  EXPECT_DOUBLE_EQ(coloured.actor->GetProperty()->GetOpacity(), 0.5);
  EXPECT_DOUBLE_EQ(coloured.actor->GetProperty()->GetColor()[1], 0.0);
  const MyVtkObject& hidden = *viewer->objects()[kCount - 2];
  EXPECT_FALSE(viewer->sceneRenderer()->HasViewProp(hidden.actor));
  EXPECT_EQ(hidden.actor->GetProperty()->GetRepresentation(), VTK_WIREFRAME);
  EXPECT_TRUE(viewer->interactionStyle()->isSelected(viewer->objects()[kCount - 3]->actor));
  EXPECT_TRUE(viewer->overlayRenderer()->HasViewProp(viewer->objects()[kCount - 3]->outlineActor));
  EXPECT_EQ(viewer->interactionStyle()->objectOf(coloured.actor), &coloured) << "every actor is known to the style";
  EXPECT_TRUE(kvr::test::waitFor(
      [this] { return viewer->sceneRenderer()->GetActors2D()->IsItemPresent(viewer->simplifiedNote()) == 0; },
      kvr::test::kPatientMs))
      << "the note is gone";
}

// A scene of many small parts is drawn as one copy of them all, but the
// selected parts, which glow on their own actors: each change of a part
// reaches that copy before the next frame, the parts stand where their poses
// put them in their colours, and a click still picks a part of the copy.
TEST_F(Viewer3DObjects, ManySmallPartsAreDrawnAsOneAndEveryChangeReachesIt) {
  constexpr int kCount = 150;
  constexpr double kStep = 0.0015;
  const glm::vec4 green{0.0f, 1.0f, 0.0f, 1.0f};
  std::vector<ObjectSample> samples;
  for (int i = 0; i < kCount; ++i) samples.push_back(sampleOf({"cube_1mm.stl"}, {kStep * (i % 15), kStep * (i / 15), 0.0}, green));
  {
    const Viewer3D_V2::Batch batch(*viewer);
    for (const ObjectSample& sample : samples) viewer->addObjectSample(sample);
  }
  ASSERT_TRUE(showViewer(*viewer));
  ASSERT_TRUE(kvr::test::waitFor([this] { return viewer->objectsToBuild() == 0; }));
  viewer->setPredefinedView(PredefinedView::XY);
  const vtkIdType cube = viewer->objects()[0]->polyData->GetNumberOfPolys();
  const auto mergedPolygons = [this](bool translucent) -> vtkIdType {
    vtkActor* actor = viewer->mergedActor(translucent);
    if (!actor) return 0;
    EXPECT_TRUE(viewer->sceneRenderer()->HasViewProp(actor));
    return vtkPolyData::SafeDownCast(actor->GetMapper()->GetInput())->GetNumberOfPolys();
  };
  // The parts drawn by their own actors.
  const auto ownActors = [this] {
    std::vector<int> own;
    for (int i = 0; i < kCount; ++i)
      if (viewer->sceneRenderer()->HasViewProp(viewer->objects()[static_cast<std::size_t>(i)]->actor)) own.push_back(i);
    return own;
  };
  EXPECT_EQ(mergedPolygons(false), kCount * cube);
  EXPECT_TRUE(ownActors().empty());
  // Green where the parts stand: the merged copy is posed and coloured part by part.
  const QImage picture = frame(*viewer);
  for (int i : {0, 14, 77, 149}) {
    const glm::dvec2 at = shownAt(viewer->sceneRenderer(), glm::dvec3(samples[static_cast<std::size_t>(i)].translation));
    const QRgb pixel = picture.pixel(static_cast<int>(at.x), picture.height() - 1 - static_cast<int>(at.y));
    EXPECT_TRUE(qGreen(pixel) > 2 * qRed(pixel) + 20 && qGreen(pixel) > 2 * qBlue(pixel) + 20) << "part " << i;
  }

  const struct {
    const char* name;
    std::function<void()> change;
    vtkIdType opaque, translucent;  // parts in the merged copies
    std::vector<int> own;
  } steps[] = {
      {"a part selected", [&] { viewer->setSelection({samples[5].uuid}); }, kCount - 1, 0, {5}},
      {"a part hidden", [&] { viewer->setObjectDisplayMode(7, false, 0); }, kCount - 2, 0, {5}},
      {"a part drawn as a wireframe", [&] { viewer->setObjectDisplayMode(7, true, 1); }, kCount - 2, 0, {5, 7}},
      {"a part made translucent", [&] { viewer->setObjectColor(9, {0.0f, 1.0f, 0.0f, 0.5f}); }, kCount - 3, 1, {5, 7}},
      {"the selection cleared", [&] { viewer->setSelection({}); }, kCount - 2, 1, {7}},
      {"a part moved", [&] { viewer->setObjectTransformation(20, glm::translate(glm::mat4(1.0f), {0.05f, 0.0f, 0.0f}) *
                                                                       glm::scale(glm::mat4(1.0f), glm::vec3(0.001f))); },
       kCount - 2, 1, {7}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    viewer->refresh();
    EXPECT_EQ(mergedPolygons(false), step.opaque * cube);
    EXPECT_EQ(mergedPolygons(true), step.translucent * cube);
    EXPECT_EQ(ownActors(), step.own);
    EXPECT_TRUE(viewer->overlayRenderer()->HasViewProp(viewer->objects()[5]->outlineActor) == (step.own.front() == 5))
        << "the selected part glows";
  }
  double bounds[6];
  viewer->mergedActor(false)->GetBounds(bounds);
  EXPECT_NEAR(bounds[1], 0.0505, 1e-6) << "the part moved stands where its pose puts it";

  // A click on a part of the copy picks that part.
  QSignalSpy told(viewer.get(), &Viewer3D_V2::objectSelectionChanged);
  const glm::dvec2 at = shownAt(viewer->sceneRenderer(), glm::dvec3(samples[30].translation));
  for (const unsigned long event : {vtkCommand::LeftButtonPressEvent, vtkCommand::LeftButtonReleaseEvent})
    sendMouse(viewer->renderWindow(), event, {std::lround(at.x), std::lround(at.y)});
  ASSERT_EQ(told.count(), 1);
  EXPECT_EQ(told[0][0].value<std::vector<uint64_t>>(), std::vector<uint64_t>{samples[30].uuid});
  // The frame after the click draws the part picked on its own actor, glowing.
  EXPECT_TRUE(kvr::test::waitFor([&] { return ownActors() == std::vector<int>{7, 30}; }));
  EXPECT_EQ(mergedPolygons(false), (kCount - 3) * cube);
  EXPECT_TRUE(viewer->overlayRenderer()->HasViewProp(viewer->objects()[30]->outlineActor));

  // Control on that part, the only one selected, deselects it: nothing is
  // told selected, its glow goes and the part is back in the copy.
  for (const unsigned long event : {vtkCommand::LeftButtonPressEvent, vtkCommand::LeftButtonReleaseEvent})
    sendMouse(viewer->renderWindow(), event, {std::lround(at.x), std::lround(at.y)}, true);
  ASSERT_EQ(told.count(), 2);
  EXPECT_EQ(told[1][0].value<std::vector<uint64_t>>(), std::vector<uint64_t>{});
  EXPECT_TRUE(viewer->interactionStyle()->selection().empty());
  EXPECT_FALSE(viewer->overlayRenderer()->HasViewProp(viewer->objects()[30]->outlineActor));
  EXPECT_TRUE(kvr::test::waitFor([&] { return ownActors() == std::vector<int>{7}; }));
  EXPECT_EQ(mergedPolygons(false), (kCount - 2) * cube);
}

// Undo of a part added or removed in a large scene replaces a few objects:
// the others keep their actors, the new ones are built in place, and what
// the replaced ones had in the renderers goes with them.
TEST_F(Viewer3DObjects, ReplacedObjectsGiveWayInPlaceAndTheOthersKeepTheirActors) {
  const ObjectSample two = sampleOf({"cube_1mm.stl", "sphere_d1mm.stl"});
  const ObjectSample gone = sampleOf({"cube_1mm.stl"}, {0.003, 0.0, 0.0});
  const ObjectSample last = sampleOf({"sphere_d1mm.stl"}, {0.006, 0.0, 0.0});
  for (const ObjectSample* sample : {&two, &gone, &last}) viewer->addObjectSample(*sample);
  viewer->setSelection({gone.uuid});
  const std::vector<vtkSmartPointer<MyVtkObject>> before = viewer->objects();
  vtkActor* goneOutline = before[2]->outlineActor;
  ASSERT_TRUE(viewer->overlayRenderer()->HasViewProp(goneOutline));
  const ObjectSample one = sampleOf({"sphere_d1mm.stl"}, {0.0, 0.003, 0.0});
  const ObjectSample pair = sampleOf({"cube_1mm.stl", "sphere_d1mm.stl"}, {0.0, 0.006, 0.0});

  ASSERT_TRUE(viewer->replaceObjects(2, 1, {&one, &pair}));

  const auto& now = viewer->objects();
  ASSERT_EQ(now.size(), 6u);
  EXPECT_EQ(now[0], before[0]);
  EXPECT_EQ(now[1], before[1]);
  EXPECT_EQ(now[5], before[3]);
  const std::uint64_t uuids[] = {one.uuid, pair.uuid, pair.uuid};
  const ObjectSample* samples[] = {&one, &pair, &pair};
  for (std::size_t i = 2; i < 5; ++i) {
    ASSERT_TRUE(now[i]->built()) << i;
    EXPECT_EQ(now[i]->uuid, uuids[i - 2]) << i;
    EXPECT_TRUE(viewer->sceneRenderer()->HasViewProp(now[i]->actor)) << i;
    expectActorPose(now[i]->actor, glm::mat4(samples[i - 2]->getTransform()));
    EXPECT_EQ(viewer->interactionStyle()->objectOf(now[i]->actor), now[i].GetPointer()) << "known to the style";
  }
  EXPECT_FALSE(viewer->sceneRenderer()->HasViewProp(before[2]->actor));
  EXPECT_FALSE(viewer->overlayRenderer()->HasViewProp(goneOutline)) << "the glow of the selected object replaced";
  EXPECT_EQ(viewer->interactionStyle()->objectOf(before[2]->actor), nullptr);
  // Addressed by their new places.
  viewer->setObjectColor(5, {1.0f, 0.0f, 0.0f, 1.0f});
  EXPECT_DOUBLE_EQ(before[3]->actor->GetProperty()->GetColor()[1], 0.0);
}

// A replacement that would leave objects without actors, or out of their
// order, is refused and changes nothing: the host builds the scene again.
TEST_F(Viewer3DObjects, AReplacementThatWouldLeaveObjectsUnbuiltIsRefused) {
  const ObjectSample one = sampleOf({"cube_1mm.stl"});
  std::vector<ObjectSample> many(Viewer3D_V2::kObjectsAtOnce + 1, one);
  std::vector<const ObjectSample*> tooMany;
  for (const ObjectSample& sample : many) tooMany.push_back(&sample);
  viewer->addObjectSample(one);
  viewer->addObjectSample(one);
  EXPECT_FALSE(viewer->replaceObjects(1, 2, {&one})) << "a range beyond the objects";
  EXPECT_FALSE(viewer->replaceObjects(0, 1, tooMany)) << "more new objects than are built at once";
  ASSERT_EQ(viewer->objects().size(), 2u);
  {
    const Viewer3D_V2::Batch batch(*viewer);
    for (const ObjectSample* sample : tooMany) viewer->addObjectSample(*sample);
  }
  ASSERT_GT(viewer->objectsToBuild(), 0u) << "a hidden view builds the rest once it shows";
  EXPECT_FALSE(viewer->replaceObjects(0, 1, {&one})) << "objects still to be built";
  EXPECT_EQ(viewer->objects().size(), 2u + tooMany.size());
}

}  // namespace
