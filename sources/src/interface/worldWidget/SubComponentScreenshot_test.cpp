// The page of a mesh subcomponent of aluminium, drawn on the X server in the
// program's style and kept as a screenshot.

#include <QApplication>

#include <boost/filesystem/path.hpp>

#include "common/mesh/Mesh.h"
#include "interface/testing/DisplayTest.h"
#include "interface/testing/Screenshot.h"
#include "interface/worldWidget/ComponentTestSupport_test.h"
#include "interface/worldWidget/SubComponentWidget.h"

namespace {

// A machine without an X display skips the test in SetUp, before any widget is made.
class SubComponentScreenshot : public kvr::test::ComponentPageTest {
protected:
  void SetUp() override {
    if (!kvr::test::hasDisplay()) GTEST_SKIP() << "no X display";
  }
  // The style sheet is set on the application object that tests in this process share, so it is
  // cleared even after a failed assertion.
  void TearDown() override { qApp->setStyleSheet(QString()); }
};

TEST_F(SubComponentScreenshot, MeshOfAluminium) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  SampleComponent& parent = addComponent();
  SampleSubComponent part;
  part.name = defaultSubComponentName(parent.name, 0);
  const boost::filesystem::path file = boost::filesystem::path(PELORIX_RESOURCES_DIR) / "meshes" / "cube_1mm.stl";
  auto mesh = std::make_shared<Mesh>();
  ASSERT_EQ(mesh->read(file), "");
  part.objectSample.meshes.emplace("cube_1mm.stl", mesh);
  // Only a formula and a density are given, with no catalogue material, which is why the page is
  // expected to show "<custom>" beside "Al".
  part.objectSample.setMaterialFormula("Al");
  part.objectSample.setDensity(2700);
  part.objectSample.color = glm::vec4(0.9f, 0.6f, 0.2f, 0.7f);
  part.objectSample.translation = glm::dvec3(0.0005, 0.001, 0);
  // A free part makes the toggle read "Link to parent", one of the texts expected below.
  part.bin2parent = false;
  // push_back copies the part, so it has to be complete here, and the page reads the World as it
  // is built.
  parent.sampleSubComponents.push_back(part);
  SubComponentWidget page(&world, 0, 0);
  page.resize(460, 600);
  EXPECT_TRUE(kvr::test::takeScreenshot(page, "subcomponent_page_mesh",
                                        {"Material", "<custom>", "Composition:", "Al", "Density:", "3D render",
                                         "Transformation", "Unlink scales", "Link to parent", "Meshes"}));
}

}  // namespace
