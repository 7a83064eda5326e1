#pragma once
// What the component page tests share: the element tables of the build's
// resources folder, the built-in composite catalogue with a user catalogue in
// a temporary folder (no user entry at the start of a test), and a World in a
// temporary project folder with components made of hand-built meshes.

#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include <glm/vec3.hpp>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "interface/worldWidget/ComponentWidget.h"
#include "interface/worldWidget/EditorTestSupport.h"
#include "world/sample/SampleComponent.h"

class Mesh;

namespace kvr::test {

class ComponentPageTest : public EditorPageTest {
protected:
  static void SetUpTestSuite();
  ComponentPageTest();
  ~ComponentPageTest() override;

  // A mesh component named "Component_<n>" of the default scale.
  SampleComponent& addComponent(int32_t type = int32_t(SampleComponentType::userMeshes));
  ComponentWidget& build(std::size_t index = 0);
  ObjectSample& object(std::size_t index = 0) { return world.sampleComponents.at(index).objectSample; }

  // A loaded mesh of one triangle spanning these corners (file units, mm at the default scale).
  static std::shared_ptr<Mesh> triangleMesh(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c);

  // The text typed as the user does: the field changes, then textEdited.
  static void typeText(QLineEdit& edit, const QString& text);

  QPushButton& button(const char* name) { return field<QPushButton>(*page, name); }
  bool shows(const char* name) { return !field<QWidget>(*page, name).isHidden(); }
  void answerGuard(QMessageBox::StandardButton button) { dialogs.answerMessageBox(button, kProjectionsGuardTitle); }
  // The composite-material dialog's next answer: the formula and the density
  // (text of the g/cm3 field) typed, then Ok.
  void answerEntryEdit(const QString& formula, const QString& density);
  // Removes every user entry of the catalogue.
  static void clearUserEntries();
  // The user catalogue's file, where the catalogue's saves go.
  static std::string userCatalogueFile();

  std::unique_ptr<ComponentWidget> page;
};

// Scale factors and whether the page opens with them linked.
struct LinkCase {
  glm::dvec3 scale;
  bool linked;
};

void PrintTo(const LinkCase& c, std::ostream* out);

inline constexpr double kRadiansPerDegree = 3.141592653589793 / 180;
// A shown scale of 2 is the factor a file's 0.002 reads as.
inline constexpr double kScaleOfTwo = 0.002;

}  // namespace kvr::test
