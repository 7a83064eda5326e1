/*
 * Ties a tree of the set-up to a properties pane: a selection in the tree becomes a page in the
 * pane and a list of object uuids sent out as objectSelectionChanged. The constructor wires both
 * children's signals to the editor's slots while no World is known yet, so setWorld has to come
 * before a call that reads the World, such as updateTree or selectObjects. Changes of the World
 * come back through updateTree, followWorld or followParts, the last two renewing the items first
 * and the page after them. The splitter's state is read at construction and written at
 * destruction.
 */
#include "interface/worldWidget/SceneWidget.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "common/core/ApplicationConstants.h"
#include "common/core/Errors.h"
#include "common/core/Log.h"
#include "interface/worldWidget/SceneElementPropertiesWidget.h"
#include "ui_SceneForm.h"
#include "world/World.h"

namespace {

// Shared by the destructor, which writes it, and restoreSplitter, which reads it; the editor's
// tests use the same text.
const char* const kSplitterKey = "sceneSplitter";
// The editor is never narrower than this, whatever its page.
constexpr int kNarrowest = 200;

}  // namespace

QSettings SceneWidget::programSettings() {
  return QSettings(QString::fromStdString(ORGANIZATION_NAME), QString::fromStdString(APPLICATION_NAME));
}

// setupUi has to come first, since the steps after it reach into the widgets it creates. The
// public sceneTreeWidget is a plain alias of the form's tree and owns nothing.
SceneWidget::SceneWidget(QWidget* parent) : QWidget(parent) {
  KVR_LOG(debug) << "Scene widget created";
  ui = std::make_unique<Ui::SceneForm>();
  ui->setupUi(this);
  sceneTreeWidget = ui->sceneTreeWidget;
  connectTree();
  connectPane();
  restoreSplitter();
  ui->scrollArea->widget()->installEventFilter(this);
}

// A LayoutRequest on the scroll area's contents means that their minimum width may have changed.
// The event is passed on, not consumed, so the contents still lay themselves out.
bool SceneWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui->scrollArea->widget() && event->type() == QEvent::LayoutRequest) fitPaneWidth();
  return QWidget::eventFilter(watched, event);
}

void SceneWidget::fitPaneWidth() {
  QScrollArea& area = *ui->scrollArea;
  const int page = area.widget()->minimumSizeHint().width();
  // The scroll bar's width is counted whether or not the bar is showing, so its appearance takes
  // nothing from the page. With a page of 300, a bar of 15 and a frame of 1, this gives 300 + 15 +
  // 2 = 317.
  area.setMinimumWidth(page + area.verticalScrollBar()->sizeHint().width() + 2 * area.frameWidth());
  // A minimum width of the editor's own (the window's form gives one) would
  // stand for its contents' in the window's splitter.
  const QMargins margins = layout()->contentsMargins();
  // Continuing with 317 and margins of 9 on each side, the editor asks for 335; a page that came
  // to 135 in this way would still get 200.
  setMinimumWidth(std::max(kNarrowest, area.minimumWidth() + margins.left() + margins.right()));
}

// The splitter is still alive here: the body runs before ui is released and before QWidget's
// destructor deletes the child widgets.
SceneWidget::~SceneWidget() { programSettings().setValue(kSplitterKey, ui->splitter->saveState()); }

void SceneWidget::restoreSplitter() {
  const QSettings settings = programSettings();
  if (settings.contains(kSplitterKey)) {
    ui->splitter->restoreState(settings.value(kSplitterKey).toByteArray());
  } else {
    // QSplitter shares out its space by the ratio of these numbers, so two equal values mean
    // halves even if the height changes later.
    const int h = height();
    ui->splitter->setSizes({h / 2, h / 2});
  }
}

// Renames and deletions rebuild the tree, which deletes the item being edited
// or clicked; they run once the view has finished with that item.
void SceneWidget::connectTree() {
  SceneTreeWidget* tree = ui->sceneTreeWidget;
  connect(tree, &QTreeWidget::itemSelectionChanged, this, &SceneWidget::onTreeSelectionChanged);
  // Queued, so the call gets a copy of the list once control is back in the event loop; the list's
  // type must therefore be known to Qt's meta-type system.
  connect(tree, &SceneTreeWidget::onDelete, this, &SceneWidget::deleteObjects, Qt::QueuedConnection);
  connect(tree, &SceneTreeWidget::centerComponent, this, &SceneWidget::centerComponent);
  connect(tree, &SceneTreeWidget::onAddMeshComponent, this, &SceneWidget::addMeshComponent);
  connect(tree, &SceneTreeWidget::onAddSphereComponent, this, &SceneWidget::addSphereComponent);
  connect(tree, &SceneTreeWidget::onAddCylinderComponent, this, &SceneWidget::addCylinderComponent);
  connect(tree, &SceneTreeWidget::onAddCubeComponent, this, &SceneWidget::addCubeComponent);
  connect(tree, &SceneTreeWidget::onAddCrackComponent, this, &SceneWidget::addCrackComponent);
  connect(tree, &SceneTreeWidget::onAddMeshSubComponent, this, &SceneWidget::addMeshSubComponent);
  connect(tree, &SceneTreeWidget::onAddSphereSubComponent, this, &SceneWidget::addSphereSubComponent);
  connect(tree, &SceneTreeWidget::onAddCylinderSubComponent, this, &SceneWidget::addCylinderSubComponent);
  connect(tree, &SceneTreeWidget::onAddCubeSubComponent, this, &SceneWidget::addCubeSubComponent);
  connect(tree, &SceneTreeWidget::onAddCrackSubComponent, this, &SceneWidget::addCrackSubComponent);
  connect(tree, &SceneTreeWidget::visibleModeChange, this, &SceneWidget::toggleVisibility);
  connect(tree, &SceneTreeWidget::hideAllButThis, this, &SceneWidget::hideAllButThis);
  connect(tree, &SceneTreeWidget::reNameObject, this, &SceneWidget::renameObject, Qt::QueuedConnection);
}

void SceneWidget::connectPane() {
  // These connections are direct, onDelete included: a slot runs inside the pane's emit. The slots
  // are virtual, so a subclass's override is what gets called, here and in connectTree.
  SceneElementPropertiesWidget* pane = ui->sceneElementPropertiesWidget;
  using Pane = SceneElementPropertiesWidget;
  connect(pane, &Pane::centerComponent, this, &SceneWidget::centerComponent);
  connect(pane, &Pane::centerSubComponent, this, &SceneWidget::centerSubComponent);
  // Signal to signal: what the pane announces leaves the editor unchanged, without passing through
  // onTreeSelectionChanged.
  connect(pane, &Pane::objectSelectionChanged, this, &SceneWidget::objectSelectionChanged);
  connect(pane, &Pane::onDelete, this, &SceneWidget::deleteObjects);
  connect(pane, &Pane::onAddMeshComponent, this, &SceneWidget::addMeshComponent);
  connect(pane, &Pane::onAddSphereComponent, this, &SceneWidget::addSphereComponent);
  connect(pane, &Pane::onAddCylinderComponent, this, &SceneWidget::addCylinderComponent);
  connect(pane, &Pane::onAddCubeComponent, this, &SceneWidget::addCubeComponent);
  connect(pane, &Pane::onAddCrackComponent, this, &SceneWidget::addCrackComponent);
  connect(pane, &Pane::onAddSphereSubComponent, this, &SceneWidget::addSphereSubComponent);
  connect(pane, &Pane::onAddCylinderSubComponent, this, &SceneWidget::addCylinderSubComponent);
  connect(pane, &Pane::onAddCubeSubComponent, this, &SceneWidget::addCubeSubComponent);
  connect(pane, &Pane::onAddCrackSubComponent, this, &SceneWidget::addCrackSubComponent);
  connect(pane, &Pane::onAddMeshSubComponent, this, &SceneWidget::addMeshSubComponent);
  connect(pane, &Pane::onAddMeshesToComponent, this, &SceneWidget::addMeshesToExistingComponent);
  connect(pane, &Pane::onAddMeshesToSubComponent, this, &SceneWidget::addMeshesToExistingSubComponent);
}

void SceneWidget::setWorld(const World* newWorld) {
  // Thrown before either assignment, so the editor and its pane both keep the first World.
  if (world) KVR_THROW(std::runtime_error, "setWorld should be called only once.");
  world = newWorld;
  ui->sceneElementPropertiesWidget->setWorld(newWorld);
}

void SceneWidget::setSpectrumReader(SetupSpectrumReader reader) {
  ui->sceneElementPropertiesWidget->setSpectrumReader(std::move(reader));
}

void SceneWidget::updateTree() {
  // A closed project's World keeps its set-up (and a World that never held a
  // project has the defaults): neither is anything to list.
  if (!world->projectLoaded) {
    clearTree();
    return;
  }
  ui->sceneTreeWidget->updateTree(world);
}

void SceneWidget::clearTree() {
  ui->sceneTreeWidget->clear();
  // The page gets a call of its own instead of relying on a selection signal: followWorld can
  // arrive here through updateTree with the tree's signals blocked.
  ui->sceneElementPropertiesWidget->clearPage();
}

void SceneWidget::updateProperties() { ui->sceneElementPropertiesWidget->updateUI(); }

void SceneWidget::followWorld() {
  struct Place {
    SceneTreeWidgetItem::Kind kind;
    size_t component;
    size_t subComponent;
  };
  // Copied as kind and indexes before the rebuild, because the item pointers do not outlive it.
  std::vector<Place> selected;
  for (const SceneTreeWidgetItem* item : ui->sceneTreeWidget->selectedSceneItems())
    selected.push_back({item->kind, item->componentId, item->subComponentId});
  {
    // The selection is told once, below, not item by item.
    const QSignalBlocker quiet(ui->sceneTreeWidget);
    updateTree();
    // Items are matched by place, not by uuid. If component 5 was selected and the World now has
    // two components, nothing matches, and the call below clears the page and announces an empty
    // list.
    for (QTreeWidgetItemIterator it(ui->sceneTreeWidget); *it; ++it) {
      const auto* item = dynamic_cast<const SceneTreeWidgetItem*>(*it);
      if (item && std::any_of(selected.begin(), selected.end(), [item](const Place& p) {
            return p.kind == item->kind && p.component == item->componentId && p.subComponent == item->subComponentId;
          }))
        (*it)->setSelected(true);
    }
  }
  // The page has to be chosen before updateProperties, which refreshes whichever page is shown.
  onTreeSelectionChanged();
  updateProperties();
}

void SceneWidget::followParts(const SelectionPairs& places) {
  // The tree is not rebuilt on this path, so its items stay where they are.
  showParts(places);
  updateProperties();
}

void SceneWidget::showParts(const SelectionPairs& places) {
  for (const SelectionPair& place : places) {
    // A place the World no longer has is skipped, which also guards the indexing below.
    if (!validPlace(place.first, place.second)) continue;
    const ObjectSample& object = objectAt(place);
    const SampleComponent& component = world->sampleComponents[place.first];
    // A negative second index means the component itself: (1, -1) takes the name of component 1,
    // (1, 2) that of its subcomponent 2.
    const std::string& name =
        place.second < 0 ? component.name : component.sampleSubComponents[size_t(place.second)].name;
    ui->sceneTreeWidget->showObject(place.first, place.second, QString::fromStdString(name), object.visible);
  }
}

void SceneWidget::setPropertiesEnabled(bool enabled) { ui->sceneElementPropertiesWidget->setEnabled(enabled); }

void SceneWidget::updateTransformation() { ui->sceneElementPropertiesWidget->updateTransformation(); }

void SceneWidget::followSpectrum() { ui->sceneElementPropertiesWidget->followSpectrum(); }

void SceneWidget::selectObjects(std::vector<uint64_t> selection) {
  auto chosen = [&selection](const ObjectSample& object) {
    return std::find(selection.begin(), selection.end(), object.uuid) != selection.end();
  };
  SelectionPairs pairs;
  // Walks the World, not the request, so the pairs come out in World order: uuids {1004, 1002} of
  // components 4 and 2 give (2, -1), (4, -1). A uuid without an object adds no pair.
  for (size_t i = 0; i < world->sampleComponents.size(); ++i) {
    const SampleComponent& component = world->sampleComponents[i];
    if (chosen(component.objectSample)) pairs.emplace_back(i, -1);
    for (size_t j = 0; j < component.sampleSubComponents.size(); ++j)
      if (chosen(component.sampleSubComponents[j].objectSample)) pairs.emplace_back(i, static_cast<int>(j));
  }
  ui->sceneTreeWidget->selectObjects(pairs);
}

void SceneWidget::onTreeSelectionChanged() {
  std::vector<uint64_t> uuids;
  // The page is built first, then the uuids are announced. An empty list is announced too, which
  // tells listeners that no object is selected.
  selectionToPage(uuids);
  emit objectSelectionChanged(uuids);
}

// The page of a single item, a deletion page for several components or
// several subcomponents of one component, else no page.
bool SceneWidget::namesWorldPart(const SceneTreeWidgetItem& item) const {
  const bool component = item.kind == SceneItemKind::Component || item.kind == SceneItemKind::SubComponent;
  if (!component) return true;
  // The component index is checked before it is used to reach the subcomponents. With one
  // component left, an item of component 5 fails here; an item (0, 2) fails below if component 0
  // has fewer than three subcomponents.
  if (item.componentId >= world->sampleComponents.size()) return false;
  return item.kind == SceneItemKind::Component ||
         item.subComponentId < world->sampleComponents[item.componentId].sampleSubComponents.size();
}

// Expects uuids to be empty and fills it, in the order of the selected items, just for selections
// made of components or of subcomponents; the other paths leave it empty.
void SceneWidget::selectionToPage(std::vector<uint64_t>& uuids) {
  SceneElementPropertiesWidget& pane = *ui->sceneElementPropertiesWidget;
  const QList<QTreeWidgetItem*> selected = ui->sceneTreeWidget->selectedItems();
  if (selected.isEmpty()) {
    pane.clearPage();
    return;
  }
  std::vector<SceneTreeWidgetItem*> items;
  // An item of another class becomes null and stays in the list, so that a selection containing it
  // is treated as mixed.
  for (QTreeWidgetItem* item : selected) items.push_back(dynamic_cast<SceneTreeWidgetItem*>(item));
  const SceneTreeWidgetItem* first = items.front();
  // A tree not yet rebuilt after the World was replaced may name components
  // the World no longer has.
  if (!first || !std::all_of(items.begin(), items.end(),
                             [this](const SceneTreeWidgetItem* item) { return !item || namesWorldPart(*item); })) {
    // One stale item drops the whole selection, because the lookups below use the indexes of each
    // selected item.
    pane.clearPage();
    return;
  }
  using K = SceneItemKind;
  if (items.size() == 1) {
    switch (first->kind) {
      case K::AcquisitionSetup:
        return pane.showAcquisitionChainPage();
      case K::Source:
        return pane.showSourcePage();
      case K::Detector:
        return pane.showDetectorPage();
      case K::Scintillator:
        return pane.showScintillatorPage();
      case K::Sensor:
        return pane.showSensorPage();
      case K::Lens:
        return pane.showLensPage();
      case K::PSF:
        return pane.showPsfPage();
      case K::Sample:
        return pane.showSamplePage();
      case K::Component: {
        const ObjectSample& object = world->getObjectSample(first->componentId);
        // isLoaded is passed along because the page of an object whose meshes are still being read
        // is shown disabled.
        pane.showComponentPage(first->componentId, object.isLoaded());
        uuids.push_back(object.uuid);
        return;
      }
      case K::SubComponent: {
        const ObjectSample& object = world->getSubObjectSample(first->componentId, first->subComponentId);
        pane.showSubComponentPage(first->componentId, first->subComponentId, object.isLoaded());
        uuids.push_back(object.uuid);
        return;
      }
      case K::Reconstruction:
        return pane.showReconstructionPage();
      case K::ScatterSimulation:
        return pane.showScatterSimulationPage();
      case K::None:
        break;
    }
    return pane.clearPage();
  }
  if (first->kind == K::Component) {
    std::vector<size_t> ids;
    for (const SceneTreeWidgetItem* item : items) {
      if (!item || item->kind != K::Component) {
        // A mixed selection must leave nothing half collected, so both lists are emptied. The
        // first item is a component, hence an empty ids below can only mean this case.
        ids.clear();
        uuids.clear();
        break;
      }
      ids.push_back(item->componentId);
      uuids.push_back(world->getObjectSample(item->componentId).uuid);
    }
    if (ids.empty()) return pane.clearPage();
    return pane.showComponentsDeletionPage(ids);
  }
  if (first->kind == K::SubComponent) {
    // The deletion page takes one parent and a list of indexes, so all items must share this
    // parent: (1, 1) with (4, 0) stops at the second item and shows no page.
    const size_t c = first->componentId;
    std::vector<size_t> ids;
    for (const SceneTreeWidgetItem* item : items) {
      if (!item || item->kind != K::SubComponent || item->componentId != c) {
        uuids.clear();
        return pane.clearPage();
      }
      ids.push_back(item->subComponentId);
      uuids.push_back(world->getSubObjectSample(c, item->subComponentId).uuid);
    }
    return pane.showSubComponentsDeletionPage(c, ids);
  }
  // Reached by several items of which the first is neither a component nor a subcomponent.
  pane.clearPage();
}

// The tree keeps its items, their selection and folds, and takes the new
// names; the page of the selection is built again, as a page built in the new
// language reads: every text it made from tr() at its construction follows.
void SceneWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    ui->retranslateUi(this);
    ui->sceneTreeWidget->retranslate();
    // The event can arrive before setWorld or with no project open, when there is no page to build
    // again. Building it also announces the selection once more.
    if (world && world->projectLoaded) onTreeSelectionChanged();
    return;
  }
  QWidget::changeEvent(event);
}
