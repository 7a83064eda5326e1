/*
 * Builds sample objects from cached meshes, shows a viewer and measures what it drew, by counting
 * renders or matching pixels. A test fills the fixture's viewer, calls showViewer, then hands
 * frame's image to the pixel counters. The mesh cache outlives each test.
 */
#include "interface/viewers/scene3d/Viewer3DTestSupport_test.h"
#include "interface/testing/EventWait.h"

#include <QCoreApplication>
#include <QTest>

#include <vtkCallbackCommand.h>

#include <cstdlib>
#include <map>

namespace scene3d::test {

std::shared_ptr<Mesh> builtInMesh(const std::string& name) {
  static std::map<std::string, std::shared_ptr<Mesh>> meshes;
  // A new name gets a null pointer here, which marks it as not yet read.
  auto& mesh = meshes[name];
  if (!mesh) {
    mesh = std::make_shared<Mesh>();
    const std::string error = mesh->read(std::string(PELORIX_RESOURCES_DIR) + "/meshes/" + name);
    // A failed read fails the test but returns the mesh, which stays cached: later calls report no
    // error.
    EXPECT_EQ(error, "") << name;
  }
  return mesh;
}

ObjectSample sampleOf(std::initializer_list<std::string> meshNames, const glm::dvec3& translation,
                      const glm::vec4& color) {
  ObjectSample sample;
  for (const std::string& name : meshNames) sample.addMesh(name, builtInMesh(name));
  sample.translation = translation;
  sample.color = color;
  return sample;
}

int propCount(vtkRenderer* renderer) { return renderer->GetViewProps()->GetNumberOfItems(); }

RenderCounter::RenderCounter(vtkObject* renderer) : renderer_(renderer) {
  vtkNew<vtkCallbackCommand> callback;
  // The callback increments count_ through this pointer, so the observer must be removed before
  // the counter dies.
  callback->SetClientData(&count_);
  callback->SetCallback([](vtkObject*, unsigned long, void* count, void*) { ++*static_cast<int*>(count); });
  observer_ = renderer_->AddObserver(vtkCommand::StartEvent, callback);
}

RenderCounter::~RenderCounter() { renderer_->RemoveObserver(observer_); }

bool showViewer(Viewer3D_V2& viewer, int width, int height) {
  viewer.resize(width, height);
  viewer.show();
  if (!QTest::qWaitForWindowExposed(&viewer, kvr::test::kPatientMs)) return false;
  QCoreApplication::processEvents();
  return true;
}

QImage frame(Viewer3D_V2& viewer) { return viewer.grabFramebuffer(); }

int countPixels(const QImage& image, const std::function<bool(QRgb)>& match) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += match(image.pixel(x, y)) ? 1 : 0;
  return count;
}

int countPixelsNear(const QImage& image, QColor color, int tolerance) {
  return countPixels(image, [&](QRgb p) {
    // Both ends count: with tolerance 40, a channel of 200 accepts 160 to 240.
    return std::abs(qRed(p) - color.red()) <= tolerance && std::abs(qGreen(p) - color.green()) <= tolerance &&
           std::abs(qBlue(p) - color.blue()) <= tolerance;
  });
}

void ViewerTest::SetUp() {
  kvr::test::DisplayTest::SetUp();
  // A skip in the base only returns from its own SetUp, so it is checked before building the
  // viewer.
  if (IsSkipped()) return;
  viewer = std::make_unique<Viewer3D_V2>();
}

void ViewerTest::TearDown() {
  // The viewer is destroyed before the base fixture tears down.
  viewer.reset();
  kvr::test::DisplayTest::TearDown();
}

}  // namespace scene3d::test
