/*
 * Builds the four sections of one body's form on a shared page and refreshes them together.
 * Construction fills the mesh table at the end, by the same call that updateUI() uses for later
 * refreshes.
 */
#include "interface/worldWidget/BodySections.h"

#include "interface/worldWidget/MaterialSection.h"
#include "interface/worldWidget/MeshTable.h"
#include "interface/worldWidget/RenderSection.h"
#include "interface/worldWidget/TransformationTable.h"

BodySections::BodySections(Ui::ComponentForm& ui, const World* world, const SampleBody& body, const std::string& name,
                           QWidget* page, const char* colorTitle)
    : material(new MaterialSection(ui, world, body, name, page)),
      transformation(new TransformationTable(ui, world, body, page)),
      render(new RenderSection(ui, world, body, page, colorTitle)),
      meshes(new MeshTable(ui, world, body, name, page)) {
  meshes->updateMeshTable();
}

void BodySections::updateUI() {
  transformation->updateUI();
  material->updateUI();
  render->updateUI();
  meshes->updateMeshTable();
}

// Touches only the link state and the material; render and mesh sections are left as they are.
void BodySections::retranslate() {
  transformation->showLinkState();
  material->updateMaterial();
}
