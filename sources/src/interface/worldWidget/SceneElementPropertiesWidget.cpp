/*
 * Keeps at most one page widget in a layout and swaps it whenever another item of the scene is to
 * be shown. Every show function goes through beginPage, which stores and announces the selection,
 * rebuilds or hides the tool bar and retires the old page; where there is a new page, it is then
 * built and handed to placePage, which records its kind. updateUI and followSpectrum trust that
 * kind when they cast the held widget, so widget and kind have to change together. The World has
 * to be set before any page that reads it is shown.
 */
#include "interface/worldWidget/SceneElementPropertiesWidget.h"

#include <QAction>
#include <QIcon>
#include <QLayoutItem>
#include <QToolBar>
#include <QVBoxLayout>

#include <functional>
#include <stdexcept>
#include <utility>

#include "common/core/Errors.h"
#include "interface/worldWidget/AcquisitionChainWidget.h"
#include "interface/worldWidget/CameraWidget.h"
#include "interface/worldWidget/ComponentWidget.h"
#include "interface/worldWidget/DetectorWidget.h"
#include "interface/worldWidget/LensWidget.h"
#include "interface/worldWidget/PSFWidget.h"
#include "interface/worldWidget/MonteCarloWidget.h"
#include "interface/worldWidget/ReconstructionTreeWidget.h"
#include "interface/worldWidget/ScintillatorWidget.h"
#include "interface/worldWidget/SourceWidget.h"
#include "interface/worldWidget/SubComponentWidget.h"
#include "world/World.h"

SceneElementPropertiesWidget::SceneElementPropertiesWidget(QWidget* parent) : QWidget(parent) {
  // Not a catalogue entry, so the lens page starts on an optical coupling.
  customLens_.directCoupling = false;
  // The layout and the tool bar must both exist before clearPage() below, which goes through
  // beginPage and uses them.
  layout_ = new QVBoxLayout;
  setLayout(layout_);
  toolBar_ = new QToolBar(this);
  // A layout's menu bar is not counted among its items, so the page can always be looked up as
  // item 0.
  layout_->setMenuBar(toolBar_);
  clearPage();
  layout_->setContentsMargins(6, 6, 6, 6);
}

SceneElementPropertiesWidget::~SceneElementPropertiesWidget() = default;

void SceneElementPropertiesWidget::setWorld(const World* world) {
  // The test is on the pointer, so a null World does not count as the first call.
  if (world_) KVR_THROW(std::runtime_error, "setWorld should be called only once.");
  world_ = world;
}

// itemAt() gives null for an index the layout does not have, which is how an empty pane comes to
// return null.
QWidget* SceneElementPropertiesWidget::page() const {
  QLayoutItem* item = layout_->itemAt(0);
  return item ? item->widget() : nullptr;
}

// Directly connected listeners of objectSelectionChanged run while the old page is still held:
// they see the new selection() but the old page() and pageKind(). Callers build their new page
// only after this returns.
void SceneElementPropertiesWidget::beginPage(std::vector<uint64_t> selection,
                                             const std::function<void(QToolBar&)>& fillToolBar) {
  selection_ = std::move(selection);
  emit objectSelectionChanged(selection_);
  // The bar owns its actions: clear() alone would keep them as its children.
  // Deleted later, as an action may be the one whose trigger changed the page.
  for (QAction* action : toolBar_->actions()) {
    // actions() returned the list by value, so taking actions off the bar does not disturb the
    // loop.
    toolBar_->removeAction(action);
    action->deleteLater();
  }
  // An empty std::function tests false, so the default argument means a page without tool bar
  // actions.
  if (fillToolBar) {
    fillToolBar(*toolBar_);
    toolBar_->show();
  } else {
    toolBar_->hide();
  }
  removePage();
}

// The page may be replaced while one of its own signals is still being
// delivered (the scene editor adds a subcomponent on the component page's
// request and selects it at once): destroying it here would pull the page out
// from under its own handler. It leaves the layout and the pane's signals now
// and is deleted once control is back in the event loop.
void SceneElementPropertiesWidget::removePage() {
  // Reset before the early return, because the Sample item has a kind but no widget. It also means
  // that a page whose constructor throws leaves the pane with kind None rather than with the kind
  // of the page before.
  kind_ = PageKind::None;
  QLayoutItem* item = layout_->takeAt(0);
  if (!item) return;
  if (QWidget* old = item->widget()) {
    // Out of the layout the widget is still a child of the pane and would stay painted at its last
    // place until it is deleted.
    old->hide();
    // Cuts all connections from the old page to the pane, the lambdas included, as they were
    // connected with the pane as their context object.
    disconnect(old, nullptr, this, nullptr);
    old->deleteLater();
  }
  // takeAt() hands the item to the caller. Deleting it frees only the layout's wrapper, not the
  // widget, whose deletion is already queued.
  delete item;
}

// Expects a layout emptied by beginPage: with an old page still in it the new one would become
// item 1, page() would go on returning the old one, and the recorded kind would no longer fit it.
void SceneElementPropertiesWidget::placePage(QWidget* page, PageKind kind) {
  layout_->addWidget(page);
  kind_ = kind;
}

void SceneElementPropertiesWidget::clearPage() { beginPage({}); }

void SceneElementPropertiesWidget::showAcquisitionChainPage() {
  // Comes before the page is constructed, so the old page is already gone if the constructor
  // throws. The page functions below keep the same order.
  beginPage({});
  placePage(new AcquisitionChainWidget(world_, this), PageKind::AcquisitionSetup);
}

void SceneElementPropertiesWidget::showSourcePage() {
  beginPage({});
  // The anodes are passed by address, so what one source page notes there is found by the next
  // one.
  placePage(new SourceWidget(world_, this, spectrumReader_, &anodesHad_), PageKind::Source);
}

void SceneElementPropertiesWidget::showDetectorPage() {
  beginPage({});
  placePage(new DetectorWidget(world_, this), PageKind::Detector);
}

void SceneElementPropertiesWidget::showScintillatorPage() {
  beginPage({});
  placePage(new ScintillatorWidget(world_, &customScintillator_, this), PageKind::Scintillator);
}

void SceneElementPropertiesWidget::showSensorPage() {
  beginPage({});
  placePage(new CameraWidget(world_, &customSensor_, this), PageKind::Sensor);
}

void SceneElementPropertiesWidget::showLensPage() {
  beginPage({});
  // Both lens records belong to the pane and are passed by address: a lens set aside on one page
  // can be put back from a later one.
  placePage(new LensWidget(world_, &customLens_, &lensBeforeFlatPanel_, this), PageKind::Lens);
}

void SceneElementPropertiesWidget::showPsfPage() {
  beginPage({});
  placePage(new PSFWidget(world_, this), PageKind::PSF);
}

void SceneElementPropertiesWidget::showReconstructionPage() {
  beginPage({});
  placePage(new ReconstructionTreeWidget(world_, this), PageKind::Reconstruction);
}

void SceneElementPropertiesWidget::showScatterSimulationPage() {
  beginPage({});
  placePage(new MonteCarloWidget(world_, this), PageKind::ScatterSimulation);
}

void SceneElementPropertiesWidget::showSamplePage() {
  std::vector<uint64_t> uuids;
  for (size_t i = 0; i < world_->sampleComponents.size(); ++i) uuids.push_back(world_->getObjectSample(i).uuid);
  // Qt signals are ordinary member functions, so a table can hold pointers to them and each action
  // can be connected straight to the pane's signal.
  struct Entry {
    const char* icon;
    const char* text;
    void (SceneElementPropertiesWidget::*signal)();
  };
  // QT_TR_NOOP only marks the text for translation; the lookup happens in tr() when the action is
  // made. The order here is the order on the bar.
  const Entry entries[] = {
      {":/commonDark/mesh.svg", QT_TR_NOOP("Add new mesh component"), &SceneElementPropertiesWidget::onAddMeshComponent},
      {":/commonDark/sphere.svg", QT_TR_NOOP("Add new sphere component"),
       &SceneElementPropertiesWidget::onAddSphereComponent},
      {":/commonDark/cylinder.svg", QT_TR_NOOP("Add new cylinder component"),
       &SceneElementPropertiesWidget::onAddCylinderComponent},
      {":/commonDark/cube.svg", QT_TR_NOOP("Add new cube component"), &SceneElementPropertiesWidget::onAddCubeComponent},
      {":/commonDark/wedge.svg", QT_TR_NOOP("Add new wedge component"),
       &SceneElementPropertiesWidget::onAddCrackComponent},
  };
  // Capturing the local table by reference works because beginPage calls the function before it
  // returns and does not keep it.
  beginPage(std::move(uuids), [this, &entries](QToolBar& bar) {
    for (const Entry& entry : entries) {
      QAction* action = bar.addAction(QIcon(entry.icon), tr(entry.text));
      connect(action, &QAction::triggered, this, entry.signal);
    }
  });
  // Set after beginPage, which resets the kind to None. There is no widget here, so page() stays
  // null.
  kind_ = PageKind::Sample;
}

// Calls neither placePage nor sets a kind, so a deletion page leaves page() null and pageKind()
// None; the tool bar is all there is of it.
void SceneElementPropertiesWidget::showDeletionPage(const QString& text, const SelectionPairs& pairs,
                                                    std::vector<uint64_t> selection) {
  beginPage(std::move(selection), [this, &text, &pairs](QToolBar& bar) {
    // The action keeps its own list: the tree's selection moves on.
    QAction* action = bar.addAction(QIcon(":/commonDark/delete.svg"), text);
    // Captured by value, although the enclosing function holds a reference: the trigger comes
    // after showDeletionPage has returned and its caller's list is gone.
    connect(action, &QAction::triggered, this, [this, pairs] { emit onDelete(pairs); });
  });
}

void SceneElementPropertiesWidget::showComponentsDeletionPage(const std::vector<size_t>& components) {
  SelectionPairs pairs;
  std::vector<uint64_t> uuids;
  for (size_t k : components) {
    // A second number of -1 stands for the whole component: components 2 and 5 give (2, -1) and
    // (5, -1), in the order passed in.
    pairs.emplace_back(k, -1);
    uuids.push_back(world_->getObjectSample(k).uuid);
  }
  showDeletionPage(tr("Delete components"), pairs, std::move(uuids));
}

void SceneElementPropertiesWidget::showSubComponentsDeletionPage(size_t component,
                                                                 const std::vector<size_t>& subComponents) {
  SelectionPairs pairs;
  std::vector<uint64_t> uuids;
  for (size_t k : subComponents) {
    // The index becomes an int because the pair's second number must also be able to hold -1.
    // Component 1 with subcomponents 0 and 3 gives (1, 0) and (1, 3).
    pairs.emplace_back(component, static_cast<int>(k));
    uuids.push_back(world_->getSubObjectSample(component, k).uuid);
  }
  showDeletionPage(tr("Delete subcomponents"), pairs, std::move(uuids));
}

void SceneElementPropertiesWidget::showComponentPage(size_t component, bool enabled) {
  beginPage({world_->getObjectSample(component).uuid});
  auto* page = new ComponentWidget(world_, component, this);
  relayComponentPage(page, component);
  placePage(page, PageKind::Component);
  // Disabling a widget stops user input, not its signals, so the relays connected above keep
  // working.
  page->setEnabled(enabled);
}

void SceneElementPropertiesWidget::showSubComponentPage(size_t component, size_t subComponent, bool enabled) {
  beginPage({world_->getSubObjectSample(component, subComponent).uuid});
  auto* page = new SubComponentWidget(world_, component, subComponent, this);
  relaySubComponentPage(page, component, subComponent);
  placePage(page, PageKind::SubComponent);
  page->setEnabled(enabled);
}

// The page's changes reach the 3-D view as the document tells them, not
// through the pane.
void SceneElementPropertiesWidget::relayComponentPage(QWidget* widget, size_t c) {
  // An unchecked cast: the caller must pass a ComponentWidget.
  auto* page = static_cast<ComponentWidget*>(widget);
  using Pane = SceneElementPropertiesWidget;
  // This signal brings its own index and is passed on unchanged. The ones below carry none, so
  // each lambda adds the index the page was built with; if components shift, the page has to be
  // shown anew to send the right one.
  connect(page, &ComponentWidget::onAddMeshesToComponent, this, &Pane::onAddMeshesToComponent);
  connect(page, &ComponentWidget::centerComponent, this, [this, c] { emit centerComponent(c); });
  connect(page, &ComponentWidget::onAddSphereSubComponent, this, [this, c] { emit onAddSphereSubComponent(c); });
  connect(page, &ComponentWidget::onAddCylinderSubComponent, this, [this, c] { emit onAddCylinderSubComponent(c); });
  connect(page, &ComponentWidget::onAddCubeSubComponent, this, [this, c] { emit onAddCubeSubComponent(c); });
  connect(page, &ComponentWidget::onAddCrackSubComponent, this, [this, c] { emit onAddCrackSubComponent(c); });
  connect(page, &ComponentWidget::onAddMeshSubComponent, this, [this, c] { emit onAddMeshSubComponent(c); });
}

void SceneElementPropertiesWidget::relaySubComponentPage(QWidget* widget, size_t c, size_t s) {
  auto* page = static_cast<SubComponentWidget*>(widget);
  using Pane = SceneElementPropertiesWidget;
  connect(page, &SubComponentWidget::onAddMeshesToSubComponent, this, &Pane::onAddMeshesToSubComponent);
  // Gets both indices added here, while the mesh request above already carries them.
  connect(page, &SubComponentWidget::centerSubComponent, this, [this, c, s] { emit centerSubComponent(c, s); });
}

// Refreshes the held widget in place instead of building a new one, so pointers to the page stay
// valid.
void SceneElementPropertiesWidget::updateUI() {
  QWidget* shown = page();
  if (!shown) {
    kind_ = PageKind::None;
    return;
  }
  // The static casts below hold because placePage stores the kind together with the widget of the
  // matching class.
  switch (kind_) {
    case PageKind::AcquisitionSetup:
      static_cast<AcquisitionChainWidget*>(shown)->updateUI(world_);
      break;
    case PageKind::Source:
      static_cast<SourceWidget*>(shown)->updateUI();
      break;
    case PageKind::Detector:
      static_cast<DetectorWidget*>(shown)->updateUI(*world_);
      break;
    case PageKind::Scintillator:
      static_cast<ScintillatorWidget*>(shown)->updateUI(world_);
      break;
    case PageKind::Sensor:
      static_cast<CameraWidget*>(shown)->updateUI(*world_);
      break;
    case PageKind::Lens:
      static_cast<LensWidget*>(shown)->updateUI(*world_);
      break;
    case PageKind::PSF:
      static_cast<PSFWidget*>(shown)->updateUI(*world_);
      break;
    case PageKind::Component:
      static_cast<ComponentWidget*>(shown)->updateUI();
      break;
    case PageKind::SubComponent:
      static_cast<SubComponentWidget*>(shown)->updateUI();
      break;
    case PageKind::Reconstruction:
      static_cast<ReconstructionTreeWidget*>(shown)->updateUI(world_);
      break;
    case PageKind::ScatterSimulation:
      static_cast<MonteCarloWidget*>(shown)->updateUI();
      break;
    case PageKind::None:
    case PageKind::Sample:
      break;
  }
}

void SceneElementPropertiesWidget::followSpectrum() {
  // The kind is Source only while a SourceWidget is held, so page() needs no null test here.
  if (kind_ == PageKind::Source) static_cast<SourceWidget*>(page())->followSpectrum();
}

void SceneElementPropertiesWidget::updateTransformation() {
  QWidget* shown = page();
  // Goes by the widget's class, not by the recorded kind. qobject_cast gives null for a null
  // pointer as well as for another class, so without a fitting page nothing happens.
  if (auto* component = qobject_cast<ComponentWidget*>(shown))
    component->updateTransformation();
  else if (auto* subComponent = qobject_cast<SubComponentWidget*>(shown))
    subComponent->updateTransformation();
}
