#pragma once
// What the 3-D viewer's display tests share: built-in meshes, sample objects
// made of them, prop counts, a render counter and the drawn frame.

#include <QImage>

#include <vtkCommand.h>
#include <vtkRenderer.h>
#include <vtkSmartPointer.h>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "interface/testing/DisplayTest.h"
#include "interface/viewers/scene3d/Viewer3D_V2.h"
#include "world/sample/ObjectSample.h"

namespace scene3d::test {

// A mesh of the build's resources folder ("cube_1mm.stl", "sphere_d1mm.stl"),
// read once per test program; millimetres, centred on the origin.
std::shared_ptr<Mesh> builtInMesh(const std::string& name);

// A sample object of those meshes at a translation in metres (the meshes are
// scaled from millimetres to metres), in a colour.
ObjectSample sampleOf(std::initializer_list<std::string> meshNames, const glm::dvec3& translation = glm::dvec3(0.0),
                      const glm::vec4& color = glm::vec4(0.2f, 0.6f, 0.9f, 1.0f));

int propCount(vtkRenderer* renderer);

// Counts the renders of a renderer (or the frames of a render window) while it lives.
class RenderCounter {
public:
  explicit RenderCounter(vtkObject* renderer);
  ~RenderCounter();
  RenderCounter(const RenderCounter&) = delete;
  RenderCounter& operator=(const RenderCounter&) = delete;
  int count() const { return count_; }

private:
  vtkObject* renderer_;
  unsigned long observer_;
  int count_ = 0;
};

// Shows the viewer in a window of that size on the X server; false when it never appears.
bool showViewer(Viewer3D_V2& viewer, int width = 480, int height = 360);
// The view as drawn now.
QImage frame(Viewer3D_V2& viewer);
int countPixels(const QImage& image, const std::function<bool(QRgb)>& match);
// Pixels within `tolerance` of the colour on each channel.
int countPixelsNear(const QImage& image, QColor color, int tolerance);

// A viewer built after the display check, so that tests without an X server skip.
class ViewerTest : public kvr::test::DisplayTest {
protected:
  void SetUp() override;
  void TearDown() override;
  std::unique_ptr<Viewer3D_V2> viewer;
};

}  // namespace scene3d::test
