/*
 * Assembles the page from a generated form and the shared sections, which read the World through a
 * body made from the component index. Changes made in the sections and clicks on the form's
 * buttons leave the page as its own signals, so the owner connects to the page alone. Refresh
 * calls travel the other way, from the page down to the sections.
 */
#include "interface/worldWidget/ComponentWidget.h"

#include <QEvent>

#include "common/core/Log.h"
#include "common/core/UserMessage.h"
#include "interface/worldWidget/BodySections.h"
#include "interface/worldWidget/MeshTable.h"
#include "interface/worldWidget/RenderSection.h"
#include "interface/worldWidget/TransformationTable.h"
#include "ui_ComponentForm.h"
#include "world/World.h"

namespace {

// An index past the end gives an empty name, so the constructor can run for a component that is
// gone.
std::string componentName(const World& world, std::size_t component) {
  return component < world.sampleComponents.size() ? world.sampleComponents[component].name : std::string();
}

}  // namespace

ComponentWidget::ComponentWidget(const World* world, std::size_t component, QWidget* parent)
    : QWidget(parent), world_(world), name_(componentName(*world, component)),
      ui_(std::make_unique<Ui::ComponentForm>()) {
  KVR_LOG(debug) << "Create new object widget id : " << kvr::excerpt(name_);
  ui_->setupUi(this);
  ui_->linkTransfo2Parent->hide();
  const SampleBody body = componentBody(component);
  // The sections work on the form's widgets, so setupUi has to come before them.
  sections_ = std::make_unique<BodySections>(*ui_, world_, body, name_, this);
  connect(ui_->addMeshButton, &QPushButton::clicked, this, [this, component] {
    // Slots connected directly have run by the time emit returns, so the table is refilled with
    // the meshes they added.
    emit onAddMeshesToComponent(component);
    sections_->meshes->updateMeshTable();
  });
  connectRequests();
  if (!objectOf(body, *world_)) setEnabled(false);
}

// Defined here, where the form and section types are complete. Members die in reverse order of
// declaration, so the sections go before the form they refer to.
ComponentWidget::~ComponentWidget() { KVR_LOG(debug) << "Object : " << kvr::excerpt(name_) << " destroyed."; }

// Connects signal to signal, with no slot between; the sections must exist by now.
void ComponentWidget::connectRequests() {
  const BodySections& s = *sections_;
  connect(s.transformation, &TransformationTable::transformationChange, this, &ComponentWidget::transformationChange);
  connect(s.render, &RenderSection::colorChange, this, &ComponentWidget::colorChange);
  connect(s.render, &RenderSection::displayModeChange, this, &ComponentWidget::displayModeChange);
  connect(s.meshes, &MeshTable::objectsChange, this, &ComponentWidget::objectsChange);
  connect(ui_->centerButton, &QPushButton::clicked, this, &ComponentWidget::centerComponent);
  connect(ui_->addCylinderButton, &QPushButton::clicked, this, &ComponentWidget::onAddCylinderSubComponent);
  connect(ui_->addCubeButton, &QPushButton::clicked, this, &ComponentWidget::onAddCubeSubComponent);
  connect(ui_->addSphereButton, &QPushButton::clicked, this, &ComponentWidget::onAddSphereSubComponent);
  connect(ui_->addCrackButton, &QPushButton::clicked, this, &ComponentWidget::onAddCrackSubComponent);
  connect(ui_->addCustomSubComponentButton, &QPushButton::clicked, this, &ComponentWidget::onAddMeshSubComponent);
}

void ComponentWidget::updateUI() { sections_->updateUI(); }

void ComponentWidget::updateTransformation() { sections_->transformation->updateTransformation(); }

void ComponentWidget::resizeEvent(QResizeEvent* event) {
  // A resize that arrives before the sections are made has no table to fit.
  if (sections_) sections_->transformation->fitToContents();
  QWidget::resizeEvent(event);
}

void ComponentWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    ui_->retranslateUi(this);
    // The form's texts are those of one state: the link button and the save
    // button's tooltip follow the page's state again.
    sections_->retranslate();
  }
  QWidget::changeEvent(event);
}
