/*
 * Loads the process-wide element and composite tables once, then gives each test a World and a
 * catalogue without user entries. A test adds its components first and then builds the page on one
 * of them by index. The catalogue outlives the single test, so user entries are cleared both
 * before and after it.
 */
#include "interface/worldWidget/ComponentTestSupport_test.h"

#include <boost/filesystem/path.hpp>

#include "common/mesh/Mesh.h"
#include "interface/widgets/SpinBox.h"
#include "world/elements/CompositeMaterial.h"
#include "world/elements/PeriodicTable.h"

namespace kvr::test {

namespace {

// The user catalogue of the whole program: the catalogue is process-wide.
const TempDir& userCatalogueFolder() {
  // Built on the first call and kept until the process ends, so the path handed to the catalogue
  // at load stays the same for later suites.
  static const TempDir folder;
  return folder;
}

}  // namespace

void ComponentPageTest::SetUpTestSuite() {
  PeriodicTable& table = PeriodicTable::getInstance(false);
  // A later suite in the same process finds the tables loaded and leaves them as they are.
  if (table.isLoaded()) return;
  table.load(PELORIX_RESOURCES_DIR);
  table.loadCompositeMaterials(boost::filesystem::path(PELORIX_RESOURCES_DIR) / "elements" / "predefined_composite.csv",
                               userCatalogueFile());
}

ComponentPageTest::ComponentPageTest() {
  clearUserEntries();
  world.projectLoaded = true;
}

ComponentPageTest::~ComponentPageTest() {
  // The page goes first, so no live page refers to catalogue entries while they are removed.
  page.reset();
  clearUserEntries();
}

std::string ComponentPageTest::userCatalogueFile() { return userCatalogueFolder().file("predefined_composite.csv"); }

void ComponentPageTest::clearUserEntries() {
  PeriodicTable& table = PeriodicTable::getInstance(true);
  for (const std::string& name : table.getCompositeMaterialNames())
    if (table.getCompositeMaterial(name)->isUserDefinition()) table.removeCompositeMaterial(name);
}

SampleComponent& ComponentPageTest::addComponent(int32_t type) {
  SampleComponent component;
  // The count is read before the push, so the first component gets the name for 0.
  component.name = defaultComponentName(world.sampleComponents.size());
  component.sampleComponentType = type;
  world.sampleComponents.push_back(component);
  // The reference lasts until the next call, whose push_back may move the components.
  return world.sampleComponents.back();
}

ComponentWidget& ComponentPageTest::build(std::size_t index) {
  page = std::make_unique<ComponentWidget>(&world, index);
  return *page;
}

std::shared_ptr<Mesh> ComponentPageTest::triangleMesh(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
  auto mesh = std::make_shared<Mesh>();
  mesh->points = {glm::vec4(a, 1.0f), glm::vec4(b, 1.0f), glm::vec4(c, 1.0f)};
  mesh->triangles = {MeshTriangle{0, 1, 2}};
  mesh->loaded = true;
  return mesh;
}

void ComponentPageTest::answerEntryEdit(const QString& formula, const QString& density) {
  // The texts are captured by value because the answer runs later, when the dialog opens.
  dialogs.answerDialog(
      [formula, density](QDialog& dialog) {
        typeText(field<QLineEdit>(dialog, "compositionEdit"), formula);
        typeInto(field<SpinBox>(dialog, "densitySpinBox"), density);
        dialog.accept();
      },
      "Composite Material");
}

void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.scale.x << ", " << c.scale.y << ", " << c.scale.z; }

void ComponentPageTest::typeText(QLineEdit& edit, const QString& text) {
  // setText does not emit textEdited, so the signal is sent by hand to reach the slots that react
  // to typing.
  edit.setText(text);
  emit edit.textEdited(text);
}

}  // namespace kvr::test
