#include "interface/worldWidget/ComponentWidget.h"

#include <QEvent>

#include "common/core/Log.h"
#include "common/core/UserMessage.h"
#include "interface/worldWidget/MaterialSection.h"
#include "interface/worldWidget/MeshTable.h"
#include "interface/worldWidget/RenderSection.h"
#include "interface/worldWidget/SampleBody.h"
#include "interface/worldWidget/TransformationTable.h"
#include "ui_ComponentForm.h"
#include "world/World.h"

namespace {

std::string componentName(const World& world, std::size_t component) {
  return component < world.sampleComponents.size() ? world.sampleComponents[component].name : std::string();
}

}  // namespace

ComponentWidget::ComponentWidget(const World* world, std::size_t component, QWidget* parent)
    : QWidget(parent), world_(world), name_(componentName(*world, component)),
      ui_(std::make_unique<Ui::ComponentForm>()) {
  KVR_LOG(debug) << "Create new object widget id : " << kvr::excerpt(name_);
  ui_->setupUi(this);
  const SampleBody body = componentBody(component);
  material_ = new MaterialSection(*ui_, world_, body, name_, this);
  ui_->linkTransfo2Parent->hide();
  transformation_ = new TransformationTable(*ui_, world_, body, this);
  render_ = new RenderSection(*ui_, world_, body, this);
  meshes_ = new MeshTable(*ui_, world_, body, name_, this);
  connect(ui_->addMeshButton, &QPushButton::clicked, this, [this, component] {
    emit onAddMeshesToComponent(component);
    meshes_->updateMeshTable();
  });
  meshes_->updateMeshTable();
  connectRequests();
  if (!objectOf(body, *world_)) setEnabled(false);
}

ComponentWidget::~ComponentWidget() { KVR_LOG(debug) << "Object : " << kvr::excerpt(name_) << " destroyed."; }

void ComponentWidget::connectRequests() {
  connect(transformation_, &TransformationTable::transformationChange, this, &ComponentWidget::transformationChange);
  connect(render_, &RenderSection::colorChange, this, &ComponentWidget::colorChange);
  connect(render_, &RenderSection::displayModeChange, this, &ComponentWidget::displayModeChange);
  connect(meshes_, &MeshTable::objectsChange, this, &ComponentWidget::objectsChange);
  connect(ui_->centerButton, &QPushButton::clicked, this, &ComponentWidget::centerComponent);
  connect(ui_->addCylinderButton, &QPushButton::clicked, this, &ComponentWidget::onAddCylinderSubComponent);
  connect(ui_->addCubeButton, &QPushButton::clicked, this, &ComponentWidget::onAddCubeSubComponent);
  connect(ui_->addSphereButton, &QPushButton::clicked, this, &ComponentWidget::onAddSphereSubComponent);
  connect(ui_->addCrackButton, &QPushButton::clicked, this, &ComponentWidget::onAddCrackSubComponent);
  connect(ui_->addCustomSubComponentButton, &QPushButton::clicked, this, &ComponentWidget::onAddMeshSubComponent);
}

void ComponentWidget::updateUI() {
  transformation_->updateTransformation();
  material_->updateUI();
  meshes_->updateMeshTable();
}

void ComponentWidget::updateTransformation() { transformation_->updateTransformation(); }

void ComponentWidget::resizeEvent(QResizeEvent* event) {
  if (transformation_) transformation_->fitToContents();
  QWidget::resizeEvent(event);
}

void ComponentWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    ui_->retranslateUi(this);
    // The form's texts are those of one state: the link button and the save
    // button's tooltip follow the page's state again.
    transformation_->showLinkState();
    material_->updateMaterial();
  }
  QWidget::changeEvent(event);
}
