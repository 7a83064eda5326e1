// One drawn mesh: its actors on the mesh's own poly data, its pose as a VTK
// matrix, its colour and display modes. Nothing is drawn here.

#include <gtest/gtest.h>

#include <vtkCubeSource.h>
#include <vtkMatrix4x4.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>

#include <glm/gtc/matrix_transform.hpp>

#include "interface/viewers/scene3d/MyVtkObject.h"

namespace {

vtkSmartPointer<vtkPolyData> cube() {
  vtkNew<vtkCubeSource> source;
  source->Update();
  return source->GetOutput();
}

struct Built {
  vtkSmartPointer<vtkRenderer> renderer = vtkSmartPointer<vtkRenderer>::New();
  vtkSmartPointer<vtkPolyData> data = cube();
  vtkSmartPointer<MyVtkObject> object = vtkSmartPointer<MyVtkObject>::New();
  Built() { object->setPolyData(data, renderer); }
};

TEST(MyVtkObject, BothActorsDrawTheMeshsOwnPolyData) {
  Built built;
  EXPECT_STREQ(built.object->GetClassName(), "MyVtkObject");
  EXPECT_EQ(built.object->polyData.GetPointer(), built.data.GetPointer());
  EXPECT_EQ(built.object->mapper->GetInput(), built.data.GetPointer());
  EXPECT_EQ(built.object->outlineMapper->GetInput(), built.data.GetPointer());
  // The actor is in the scene; the outline waits for a selection.
  EXPECT_TRUE(built.renderer->HasViewProp(built.object->actor));
  EXPECT_FALSE(built.renderer->HasViewProp(built.object->outlineActor));
  EXPECT_EQ(built.object->actor->GetProperty()->GetInterpolation(), VTK_FLAT);
  EXPECT_FALSE(built.object->outlineActor->GetProperty()->GetLighting());
  EXPECT_EQ(built.object->actor->GetUserTransform(), built.object->transform.GetPointer());
  EXPECT_EQ(built.object->outlineActor->GetUserTransform(), built.object->transform.GetPointer());
}

TEST(MyVtkObject, PoseGoesRowByRowIntoTheToolkitMatrix) {
  Built built;
  // No symmetry, so a transposed copy shows.
  glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, -2.0f, 3.5f));
  m = glm::rotate(m, 0.3f, glm::vec3(0.2f, 1.0f, -0.4f));
  m = glm::scale(m, glm::vec3(2.0f, 0.5f, 1.25f));
  built.object->setTransformation(m);

  vtkMatrix4x4* matrix = built.object->transform->GetMatrix();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_EQ(matrix->GetElement(i, j), static_cast<double>(m[j][i])) << "row " << i << ", column " << j;
  // Both actors are posed by it: a mesh point lands where glm puts it.
  const glm::vec4 expected = m * glm::vec4(0.5f, 0.5f, 0.5f, 1.0f);
  double p[4] = {0.5, 0.5, 0.5, 1.0};
  for (vtkActor* actor : {built.object->actor.GetPointer(), built.object->outlineActor.GetPointer()}) {
    double q[4];
    actor->GetMatrix()->MultiplyPoint(p, q);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(q[k], expected[k], 1e-6);
  }

  // A second pose replaces the first instead of adding to it.
  built.object->setTransformation(glm::mat4(1.0f));
  EXPECT_TRUE(built.object->transform->GetMatrix()->IsIdentity());
}

TEST(MyVtkObject, ColourAndOpacity) {
  Built built;
  built.object->setColor(0.25, 0.5, 0.75, 0.4);
  double rgb[3];
  built.object->actor->GetProperty()->GetColor(rgb);
  EXPECT_DOUBLE_EQ(rgb[0], 0.25);
  EXPECT_DOUBLE_EQ(rgb[1], 0.5);
  EXPECT_DOUBLE_EQ(rgb[2], 0.75);
  EXPECT_DOUBLE_EQ(built.object->actor->GetProperty()->GetOpacity(), 0.4);
  EXPECT_EQ(built.object->color, (std::array<double, 4>{0.25, 0.5, 0.75, 0.4}));
}

TEST(MyVtkObject, DisplayModes) {
  struct Case {
    int before;
    int mode;
    int representation;
  };
  // An unknown mode is kept but leaves the representation as it was.
  const Case cases[] = {{1, 0, VTK_SURFACE}, {0, 1, VTK_WIREFRAME}, {0, 2, VTK_POINTS},
                        {1, 3, VTK_WIREFRAME}, {2, -1, VTK_POINTS}};
  for (const Case& c : cases) {
    Built built;
    built.object->setDisplayMode(c.before);
    built.object->actor->GetProperty()->RenderPointsAsSpheresOn();
    built.object->setDisplayMode(c.mode);
    EXPECT_EQ(built.object->displayMode, c.mode);
    EXPECT_EQ(built.object->actor->GetProperty()->GetRepresentation(), c.representation) << "mode " << c.mode;
    if (c.mode == 2) {
      EXPECT_FALSE(built.object->actor->GetProperty()->GetRenderPointsAsSpheres());
    }
  }
}

// An object kept without actors (a large scene builds them later) takes, once
// built, the pose and the stand-in it was given meanwhile; a stand-in made
// later only changes what the stand-in's mappers read.
TEST(MyVtkObject, BuiltLaterWithWhatItWasGivenMeanwhile) {
  vtkNew<vtkRenderer> renderer;
  const vtkSmartPointer<vtkPolyData> data = cube();
  const vtkSmartPointer<vtkPolyData> box = cube();
  auto object = vtkSmartPointer<MyVtkObject>::New();
  object->keepPolyData(data);
  object->setTransformation(glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, 2.0f)));
  object->setBoxData(box);
  object->showCoarse(true);
  EXPECT_FALSE(object->built());
  EXPECT_EQ(object->drawnData(), nullptr);
  EXPECT_TRUE(object->coarseShown);

  object->build(renderer, false);
  ASSERT_TRUE(object->built());
  EXPECT_FALSE(renderer->HasViewProp(object->actor)) << "not shown";
  EXPECT_EQ(object->drawnData(), box.GetPointer());
  EXPECT_EQ(object->outlineActor->GetMapper()->GetInput(), box.GetPointer());
  EXPECT_DOUBLE_EQ(object->actor->GetMatrix()->GetElement(2, 3), 2.0);

  vtkPolyDataMapper* standIn = object->standInMapper;
  const vtkSmartPointer<vtkPolyData> coarse = cube();
  object->setCoarseData(coarse);
  EXPECT_EQ(object->standInMapper.GetPointer(), standIn) << "the same mapper reads the stand-in";
  EXPECT_EQ(object->drawnData(), coarse.GetPointer());
  object->showCoarse(false);
  EXPECT_EQ(object->drawnData(), data.GetPointer());
}

}  // namespace
