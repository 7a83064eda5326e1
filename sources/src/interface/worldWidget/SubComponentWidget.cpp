/*
 * Shows and edits one subcomponent of the World through the component form, with its sections
 * bound to a body named by two indices. Edits made in a section reach the World there, and the
 * page passes the section's signal on to its own listeners. The parent link is the one value
 * changed here, through WorldAccessor, and the button is then redrawn from the World. No pointer
 * to the subcomponent is kept between calls, since the vectors holding it may be reallocated. The
 * form must be set up before the sections are built on it.
 */
#include "interface/worldWidget/SubComponentWidget.h"

#include <QEvent>
#include <QSignalBlocker>

#include <utility>

#include "common/core/Log.h"
#include "common/core/UserMessage.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/worldWidget/BodySections.h"
#include "interface/worldWidget/MaterialSection.h"
#include "interface/worldWidget/MeshTable.h"
#include "interface/worldWidget/RenderSection.h"
#include "interface/worldWidget/SampleBody.h"
#include "interface/worldWidget/TransformationTable.h"
#include "ui_ComponentForm.h"
#include "world/World.h"

namespace {

// Returns null when either index is out of range. The pointer is good only until one of the two
// vectors changes, so callers look it up anew and do not store it.
const SampleSubComponent* subComponentIn(const World* world, std::size_t component, std::size_t sub) {
  if (component >= world->sampleComponents.size()) return nullptr;
  const std::vector<SampleSubComponent>& parts = world->sampleComponents[component].sampleSubComponents;
  return sub < parts.size() ? &parts[sub] : nullptr;
}

// The same in a World an edit changes.
SampleSubComponent* subComponentIn(World& world, std::size_t component, std::size_t sub) {
  // The cast only removes the const added on this line: the World arrived as non-const.
  return const_cast<SampleSubComponent*>(subComponentIn(&std::as_const(world), component, sub));
}

// The text arrives as a variable, so callers mark the literal with QT_TRANSLATE_NOOP under this
// same context; otherwise it would not be collected for translation.
QString subComponentText(const char* source) { return QCoreApplication::translate("SubComponentWidget", source); }

}  // namespace

SubComponentWidget::SubComponentWidget(const World* world, std::size_t component, std::size_t subComponent,
                                       QWidget* parent)
    : QWidget(parent), world_(world), component_(component), subComponent_(subComponent),
      ui_(std::make_unique<Ui::ComponentForm>()) {
  // A copy of the name is kept for the log line in the destructor, when the subcomponent may
  // already have left the World.
  if (const SampleSubComponent* part = this->subComponent()) name_ = part->name;
  KVR_LOG(debug) << "Create new object widget id : " << kvr::excerpt(name_);
  ui_->setupUi(this);
  ui_->addSubcomponentWidget->hide();
  const SampleBody body = subComponentBody(component, subComponent);
  sections_ = std::make_unique<BodySections>(*ui_, world_, body, name_, this,
                                             QT_TRANSLATE_NOOP("ComponentWidget", "Select subcomponent color"));
  showParentLink();
  connect(ui_->linkTransfo2Parent, &QPushButton::clicked, this, &SubComponentWidget::setLinkedToParent);
  // With a directly connected receiver the emit returns after the receiver has run, so the table
  // is refreshed with whatever it added.
  connect(ui_->addMeshButton, &QPushButton::clicked, this, [this] {
    emit onAddMeshesToSubComponent(component_, subComponent_);
    sections_->meshes->updateMeshTable();
  });

  const BodySections& s = *sections_;
  connect(s.transformation, &TransformationTable::transformationChange, this,
          &SubComponentWidget::transformationChange);
  connect(s.render, &RenderSection::colorChange, this, &SubComponentWidget::colorChange);
  connect(s.render, &RenderSection::displayModeChange, this, &SubComponentWidget::displayModeChange);
  connect(s.meshes, &MeshTable::objectsChange, this, &SubComponentWidget::objectsChange);
  connect(ui_->centerButton, &QPushButton::clicked, this, &SubComponentWidget::centerSubComponent);
  if (!objectOf(body, *world_)) setEnabled(false);
}

SubComponentWidget::~SubComponentWidget() {
  KVR_LOG(debug) << "Object : " << kvr::excerpt(name_) << " destroyed.";
}

const SampleSubComponent* SubComponentWidget::subComponent() const {
  return subComponentIn(world_, component_, subComponent_);
}

void SubComponentWidget::showParentLink() {
  const SampleSubComponent* part = subComponent();
  // A subcomponent that is gone is drawn as free.
  const bool bound = part && part->bin2parent;
  QPushButton& button = *ui_->linkTransfo2Parent;
  // The same lock as the scale link: bound or free.
  button.setIcon(QIcon(bound ? ":/commonDark/lock.svg" : ":/commonDark/unlock.svg"));
  // setChecked would otherwise emit toggled for a state that merely mirrors the World.
  const QSignalBlocker blocker(button);
  button.setChecked(bound);
  button.setText(bound ? subComponentText(QT_TRANSLATE_NOOP("SubComponentWidget", "Unlink to parent"))
                       : subComponentText(QT_TRANSLATE_NOOP("SubComponentWidget", "Link to parent")));
}

void SubComponentWidget::setLinkedToParent(bool checked) {
  if (!subComponent()) {
    setEnabled(false);
    return;
  }
  // The project file holds the link: a change of the project like any other,
  // marked, saved and undone, though no result depends on it.
  const std::size_t component = component_, sub = subComponent_;
  // The edit captures indices and searches the World it is handed, so it holds no pointer into
  // vectors that could move.
  WorldAccessor::change(*world_, [component, sub, checked](World& w) {
    if (SampleSubComponent* part = subComponentIn(w, component, sub)) part->bin2parent = checked;
  });
  // The click has already flipped the button; reading the World back shows the stored link even if
  // the change was not applied.
  showParentLink();
}

void SubComponentWidget::updateUI() {
  sections_->updateUI();
  showParentLink();
}

void SubComponentWidget::updateTransformation() { sections_->transformation->updateTransformation(); }
void SubComponentWidget::updateMaterial() { sections_->material->updateMaterial(); }
void SubComponentWidget::updateMeshTable() { sections_->meshes->updateMeshTable(); }
void SubComponentWidget::updateSize() { sections_->transformation->updateSize(); }
void SubComponentWidget::fillMaterialComboBox() { sections_->material->fillMaterialComboBox(); }
int SubComponentWidget::currentMaterialIndex() const { return sections_->material->materialIndex(); }

void SubComponentWidget::resizeEvent(QResizeEvent* event) {
  // A resize that arrives before the constructor has made the sections has no table to fit.
  if (sections_) sections_->transformation->fitToContents();
  QWidget::resizeEvent(event);
}

void SubComponentWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    // This rewrites the form's texts, the toggles' included, so the texts that depend on state are
    // put back after it.
    ui_->retranslateUi(this);
    sections_->retranslate();
    showParentLink();
  }
  QWidget::changeEvent(event);
}
