// The component page of a cube made from the built-in mesh, of water, drawn on
// the X server in the program's style and kept as a screenshot.

#include <QApplication>

#include <boost/filesystem/path.hpp>

#include "common/mesh/Mesh.h"
#include "interface/testing/DisplayTest.h"
#include "interface/testing/Screenshot.h"
#include "interface/worldWidget/ComponentTestSupport_test.h"
#include "world/elements/PeriodicTable.h"

namespace {

// Loads a cube mesh from the resources, gives it water, a colour and an offset, builds the
// component page on it and saves a picture together with the texts expected on the page. The model
// has to be complete before build(), and without a display the test is skipped rather than failed.
class ComponentScreenshot : public kvr::test::ComponentPageTest {
protected:
  void SetUp() override {
    if (!kvr::test::hasDisplay()) GTEST_SKIP() << "no X display";
  }
  // The style sheet belongs to the whole application, so it is cleared here or later tests in the
  // same process would inherit it.
  void TearDown() override { qApp->setStyleSheet(QString()); }
};

TEST_F(ComponentScreenshot, CubeOfWater) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  SampleComponent& cube = addComponent();
  const boost::filesystem::path file = boost::filesystem::path(PELORIX_RESOURCES_DIR) / "meshes" / "cube_1mm.stl";
  auto mesh = std::make_shared<Mesh>();
  // read() reports a problem as text, so an empty string means the mesh was loaded.
  ASSERT_EQ(mesh->read(file), "");
  cube.objectSample.meshes.emplace("cube_1mm.stl", mesh);
  cube.objectSample.setMaterial(PeriodicTable::getInstance(true).getCompositeMaterial("Water"));
  cube.objectSample.color = glm::vec4(0.2f, 0.6f, 0.9f, 0.5f);
  cube.objectSample.translation = glm::dvec3(0.002, 0, -0.0015);
  build();
  page->resize(460, 642);
  EXPECT_TRUE(kvr::test::takeScreenshot(*page, "component_page_cube",
                                        {"Add subcomponent:", "Material", "Water", "Composition:", "H2O", "Density:",
                                         "3D render", "Transformation", "Auto center", "Unlink scales", "Meshes"}));
}

}  // namespace
