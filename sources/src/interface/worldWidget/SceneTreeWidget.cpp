/*
 * Shows the set-up and the sample objects of a World as a tree, and turns clicks, menu choices,
 * key presses and renames into signals; the World is only read here. updateTree builds every item
 * from scratch and stores the World's indices in those for components and their parts, so the tree
 * has to be rebuilt once objects are added, removed or reordered. The lookups start from those
 * indices, and selection, icons and names are then changed on the item found. In the signals a
 * sub-component index of -1 stands for the component itself.
 */
#include "interface/worldWidget/SceneTreeWidget.h"

#include <QHeaderView>
#include <QTreeWidgetItemIterator>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

#include <functional>
#include <set>
#include <utility>

#include "common/core/Log.h"
#include "interface/widgets/WidgetHelpers.h"
#include "interface/worldWidget/EditorPage.h"
#include "world/World.h"

namespace {

const char* const kEyeIcon = ":/commonDark/eye.svg";
const char* const kNoEyeIcon = ":/commonDark/no_eye.svg";
const char* const kDeleteIcon = ":/commonDark/delete.svg";

// A number without a case of its own, such as 2, gets the mesh icon.
QString typeIcon(int type) {
  switch (type) {
    case 0:
      return ":/commonDark/sphere.svg";
    case 1:
      return ":/commonDark/wedge.svg";
    case 3:
      return ":/commonDark/cylinder.svg";
    case 4:
      return ":/commonDark/cube.svg";
    default:
      return ":/commonDark/mesh.svg";
  }
}

// Gives nullptr for a plain QTreeWidgetItem and for a null pointer, so callers test the result
// before using it.
SceneTreeWidgetItem* sceneItem(QTreeWidgetItem* item) { return dynamic_cast<SceneTreeWidgetItem*>(item); }

QString visibilityTip() { return SceneTreeWidget::tr("Show/Hide the object in the 3D view"); }

// Builds the path from the shown texts, root first, e.g. "Sample->Bolt->Head". updateTree uses it
// to recognise an item after a rebuild, when the old pointers are gone. Siblings with the same
// text have the same path and so share one remembered state.
QString itemPath(const QTreeWidgetItem* item) {
  return item->parent() ? itemPath(item->parent()) + "->" + item->text(0) : item->text(0);
}

// Visits a parent before its children, depth first. The child count is read after the visit, so a
// visit must not delete the item it was given.
void walk(QTreeWidget& tree, const std::function<void(QTreeWidgetItem*)>& visit) {
  std::function<void(QTreeWidgetItem*)> down = [&](QTreeWidgetItem* item) {
    visit(item);
    for (int i = 0; i < item->childCount(); ++i) down(item->child(i));
  };
  for (int i = 0; i < tree.topLevelItemCount(); ++i) down(tree.topLevelItem(i));
}

// Turns an item's unsigned index into the signed form the signals use: the index itself for a
// sub-component, -1 for any other kind.
int subIndex(const SceneTreeWidgetItem& item) {
  return item.kind == SceneItemKind::SubComponent ? static_cast<int>(item.subComponentId) : -1;
}

}  // namespace

// --- Items and delegates -------------------------------------------------------------

SceneTreeWidgetItem::SceneTreeWidgetItem(Kind kind, size_t componentId, size_t subComponentId)
    : kind(kind), componentId(componentId), subComponentId(subComponentId) {}

SceneTreeWidgetItem::~SceneTreeWidgetItem() = default;

// An edit in column 0 is not stored: the callback gets the old name and the typed one, and the
// item keeps its text until setName or a rebuild brings the new name from the World. A rename that
// is turned down therefore leaves nothing to undo here. Other roles and columns go to the base
// class, and so does setText, which writes the display role.
void SceneTreeWidgetItem::setData(int column, int role, const QVariant& value) {
  if (column == 0 && role == Qt::EditRole && renameCallback) {
    renameCallback(data(0, Qt::EditRole).toString(), value.toString());
    return;
  }
  QTreeWidgetItem::setData(column, role, value);
}

// QTreeWidgetItem keeps one value for the display and edit roles. Components and sub-components
// need two, as the shown text comes from shownName and may differ from the name, so the edit role
// answers with the whole name_. An editor filled from the shown text could write a changed name
// back.
QVariant SceneTreeWidgetItem::data(int column, int role) const {
  const bool part = kind == SceneItemKind::Component || kind == SceneItemKind::SubComponent;
  if (column == 0 && role == Qt::EditRole && part) return name_;
  return QTreeWidgetItem::data(column, role);
}

// Safe to call with renameCallback set: setText uses the display role, so setData does not take it
// for an edit by the user.
void SceneTreeWidgetItem::setName(const QString& name) {
  name_ = name;
  setText(0, shownName(name));
}

LineEditDelegate::~LineEditDelegate() = default;

QWidget* LineEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
  return new QLineEdit(parent);
}

// The edit role gives the item's whole name, not the text shown in the row.
void LineEditDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* line = qobject_cast<QLineEdit*>(editor))
    editor::showWhole(*line, index.data(Qt::EditRole).toString());
  else
    QStyledItemDelegate::setEditorData(editor, index);
}

// While editor::showsCut holds for the line, nothing is written back: setData is not reached and
// the name stays as it is. Otherwise the base class writes the text under the edit role, which
// ends in the item's renameCallback.
void LineEditDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  const auto* line = qobject_cast<QLineEdit*>(editor);
  if (line && editor::showsCut(*line)) return;
  QStyledItemDelegate::setModelData(editor, model, index);
}

NoEditDelegate::~NoEditDelegate() = default;

// The editable flag belongs to a whole row, not to one column. Returning no editor keeps the two
// icon columns from being edited while column 0 can be.
QWidget* NoEditDelegate::createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const {
  return nullptr;
}

// --- Tree ----------------------------------------------------------------------------

SceneTreeWidget::SceneTreeWidget(QWidget* parent) : QTreeWidget(parent) {
  // Without this policy Qt does not emit customContextMenuRequested, and the menu would not open.
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, &SceneTreeWidget::showContextMenu);
  connect(this, &QTreeWidget::itemClicked, this, &SceneTreeWidget::onItemClicked);
  // A view does not take ownership of its delegates; the parent given here is what deletes them.
  setItemDelegateForColumn(0, new LineEditDelegate(this));
  setItemDelegateForColumn(1, new NoEditDelegate(this));
  setItemDelegateForColumn(2, new NoEditDelegate(this));
  // Every row is a line of text beside icons of one size: the view lays out
  // the thousands of parts of a large sample without measuring each of them.
  setUniformRowHeights(true);
}

SceneTreeWidget::~SceneTreeWidget() = default;

// Each picture is loaded once per path and kept in icons_. Thousands of rows share a few icons,
// and copies of a QIcon share their data.
QIcon SceneTreeWidget::iconOf(const QString& path) {
  auto found = icons_.find(path);
  if (found == icons_.end()) found = icons_.insert(path, createIconFromPixmap(path));
  return *found;
}

QString SceneTreeWidget::fixedItemText(SceneTreeWidgetItem::Kind kind) {
  using K = SceneItemKind;
  // There is no default case, so a compiler that checks enum switches can point out a kind added
  // later. The kinds without a fixed text leave the switch and get an empty string.
  switch (kind) {
    case K::AcquisitionSetup: return tr("Acquisition Setup");
    case K::Source: return tr("Source");
    case K::Detector: return tr("Detector");
    case K::Scintillator: return tr("Scintillator");
    case K::Sensor: return tr("Sensor");
    case K::Lens: return tr("Lens");
    case K::PSF: return tr("PSF");
    case K::Sample: return tr("Sample");
    case K::Reconstruction: return tr("Reconstruction");
    case K::ScatterSimulation: return tr("Scatter Simulation (beta)");
    case K::Component:
    case K::SubComponent:
    case K::None: break;
  }
  return QString();
}

// Without a parent the item is appended at the top level, so the order of the calls in updateTree
// decides the top-level indices.
SceneTreeWidgetItem* SceneTreeWidget::addFixedItem(QTreeWidgetItem* parent, SceneTreeWidgetItem::Kind kind,
                                                   const char* icon) {
  auto* item = new SceneTreeWidgetItem(kind);
  item->setText(0, fixedItemText(kind));
  item->setIcon(0, iconOf(icon));
  if (parent)
    parent->addChild(item);
  else
    addTopLevelItem(item);
  return item;
}

// Unlike addFixedItem, a null parent leaves the item outside the tree: the caller owns it until it
// is handed to a parent. kNoIndex as the sub-component makes a component, any other value a
// sub-component.
SceneTreeWidgetItem* SceneTreeWidget::addObjectItem(QTreeWidgetItem* parent, const QString& name, int type,
                                                    size_t componentId, size_t subComponentId, bool visible) {
  const bool isSub = subComponentId != SceneTreeWidgetItem::kNoIndex;
  auto* item = new SceneTreeWidgetItem(isSub ? SceneItemKind::SubComponent : SceneItemKind::Component,
                                       componentId, subComponentId);
  // Set before the callback: these are the names as the World has them.
  item->setName(name);
  item->setIcon(0, iconOf(typeIcon(type)));
  item->setIcon(1, iconOf(visible ? kEyeIcon : kNoEyeIcon));
  item->setToolTip(1, visibilityTip());
  item->setIcon(2, iconOf(kDeleteIcon));
  // Items are not editable by default; without this flag the delegate of column 0 would never be
  // asked for an editor.
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  const int signalledSub = isSub ? static_cast<int>(subComponentId) : -1;
  // The indices are copied in and stay as they were when the item was made. Renaming component 2
  // emits reNameObject(2, -1, name), its part 0 emits reNameObject(2, 0, name). Closing the editor
  // with the name unchanged emits nothing.
  item->renameCallback = [this, componentId, signalledSub](const QString& oldName, const QString& newName) {
    if (newName != oldName) emit reNameObject(componentId, signalledSub, newName);
  };
  if (parent) parent->addChild(item);
  return item;
}

// Collapsed paths are remembered rather than expanded ones, so a new item, and the whole tree at
// the first call, opens expanded. The selection is not kept: callers select again afterwards.
void SceneTreeWidget::updateTree(const World* world) {
  std::set<QString> collapsed;
  walk(*this, [&collapsed](QTreeWidgetItem* item) {
    if (!item->isExpanded()) collapsed.insert(itemPath(item));
  });
  // Deletes all items; no item pointer taken before this call may be used after it.
  clear();
  setIconSize(QSize(24, 24));
  header()->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int column = 1; column < header()->count(); ++column)
    header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);

  using K = SceneItemKind;
  SceneTreeWidgetItem* acquisition =
      addFixedItem(nullptr, K::AcquisitionSetup, ":/commonDark/acquisition_chain.svg");
  addFixedItem(acquisition, K::Source, ":/commonDark/XRay_source.svg");
  SceneTreeWidgetItem* detector = addFixedItem(acquisition, K::Detector, ":/commonDark/camera.svg");
  addFixedItem(detector, K::Scintillator, ":/commonDark/scintillator.svg");
  addFixedItem(detector, K::Sensor, ":/commonDark/sensor.svg");
  addFixedItem(detector, K::Lens, ":/commonDark/lens.svg");
  addFixedItem(detector, K::PSF, ":/commonDark/PSF.svg");
  // Has to stay the second top-level item: the lookups and the select methods find it as
  // topLevelItem(1).
  SceneTreeWidgetItem* sample = addFixedItem(nullptr, K::Sample, ":/commonDark/samples.svg");
  // Made apart and handed to the tree at once: one insertion for thousands of parts.
  QList<QTreeWidgetItem*> parts;
  for (size_t i = 0; i < world->sampleComponents.size(); ++i) {
    const SampleComponent& component = world->sampleComponents[i];
    SceneTreeWidgetItem* item =
        addObjectItem(nullptr, QString::fromStdString(component.name), component.sampleComponentType, i,
                      SceneTreeWidgetItem::kNoIndex, component.objectSample.visible);
    for (size_t j = 0; j < component.sampleSubComponents.size(); ++j) {
      const SampleSubComponent& part = component.sampleSubComponents[j];
      addObjectItem(item, QString::fromStdString(part.name), part.sampleSubComponentType, i, j,
                    part.objectSample.visible);
    }
    parts << item;
  }
  // The sample item takes ownership of the parts here, together with the sub-components already
  // below them.
  sample->addChildren(parts);
  addFixedItem(nullptr, K::Reconstruction, ":/commonDark/reconstruction.svg");
  addFixedItem(nullptr, K::ScatterSimulation, ":/commonDark/MonteCarlo.svg");

  // Expansion is held by the view, not by the item, so it can be set only now that every item is
  // in the tree.
  walk(*this, [&collapsed](QTreeWidgetItem* item) { item->setExpanded(!collapsed.count(itemPath(item))); });
}

// Changes the texts in place instead of rebuilding, so selection and expansion survive a change of
// language. Components and sub-components carry names from the World, so only their tool tip is
// translated.
void SceneTreeWidget::retranslate() {
  for (QTreeWidgetItemIterator it(this); *it; ++it) {
    const auto* item = dynamic_cast<const SceneTreeWidgetItem*>(*it);
    if (!item) continue;
    const bool part = item->kind == SceneItemKind::Component || item->kind == SceneItemKind::SubComponent;
    if (part)
      (*it)->setToolTip(1, visibilityTip());
    else
      (*it)->setText(0, fixedItemText(item->kind));
  }
}

// Returns nullptr before the first updateTree, when there is no sample item, and for an index no
// item has. The stored componentId is checked even on the direct hit, and the loop below searches
// all children if it does not match.
SceneTreeWidgetItem* SceneTreeWidget::findComponentItem(size_t componentId) const {
  QTreeWidgetItem* sample = topLevelItem(1);
  if (!sample) return nullptr;
  // The items are in the World's order: the item at the component's index
  // is found at once, for a lookup of every part of a large sample too.
  if (componentId < size_t(sample->childCount())) {
    SceneTreeWidgetItem* item = sceneItem(sample->child(int(componentId)));
    if (item && item->componentId == componentId) return item;
  }
  for (int i = 0; i < sample->childCount(); ++i) {
    SceneTreeWidgetItem* item = sceneItem(sample->child(i));
    if (item && item->componentId == componentId) return item;
  }
  return nullptr;
}

SceneTreeWidgetItem* SceneTreeWidget::findSubComponentItem(size_t componentId, size_t subComponentId) const {
  QTreeWidgetItem* component = findComponentItem(componentId);
  if (!component) return nullptr;
  for (int i = 0; i < component->childCount(); ++i) {
    SceneTreeWidgetItem* item = sceneItem(component->child(i));
    if (item && item->subComponentId == subComponentId) return item;
  }
  return nullptr;
}

// An unknown component leaves the current selection alone, since the lookup comes before
// clearSelection. A found item lies below the sample item, so topLevelItem(1) is not null further
// down.
void SceneTreeWidget::selectComponent(size_t componentId) {
  SceneTreeWidgetItem* item = findComponentItem(componentId);
  if (!item) return;
  clearSelection();
  item->setSelected(true);
  topLevelItem(1)->setExpanded(true);
  scrollToItem(item);
}

void SceneTreeWidget::selectSubComponent(size_t componentId, size_t subComponentId) {
  SceneTreeWidgetItem* item = findSubComponentItem(componentId, subComponentId);
  if (!item) return;
  clearSelection();
  item->setSelected(true);
  topLevelItem(1)->setExpanded(true);
  item->parent()->setExpanded(true);
  scrollToItem(item);
}

// An empty list keeps the current selection; any other list replaces it, even if none of its
// objects is found. In each pair -1 picks the component: {2, -1} selects component 2, while {2, 0}
// expands it and selects its first part.
void SceneTreeWidget::selectObjects(std::vector<std::pair<size_t, int> > selection) {
  if (selection.empty()) return;
  clearSelection();
  if (QTreeWidgetItem* sample = topLevelItem(1)) sample->setExpanded(true);
  // The tree shows the first part picked, among thousands too.
  SceneTreeWidgetItem* shown = nullptr;
  for (const auto& [c, s] : selection) {
    SceneTreeWidgetItem* item = nullptr;
    if (s == -1) {
      item = findComponentItem(c);
    } else {
      if (SceneTreeWidgetItem* component = findComponentItem(c)) component->setExpanded(true);
      if (s >= 0) item = findSubComponentItem(c, static_cast<size_t>(s));
    }
    if (item) {
      item->setSelected(true);
      if (!shown) shown = item;
    } else
      KVR_LOG(warning) << "The scene tree has no item for component " << c << " (sub-component " << s
                       << "); it is not selected.";
  }
  if (shown) scrollToItem(shown);
}

// Any negative sub-component index means the component itself.
SceneTreeWidgetItem* SceneTreeWidget::objectItem(size_t componentId, int subComponentId) const {
  return subComponentId < 0 ? findComponentItem(componentId) : findSubComponentItem(componentId, size_t(subComponentId));
}

void SceneTreeWidget::setVisibleIcon(size_t componentId, int subComponentId, bool visible) {
  if (SceneTreeWidgetItem* item = objectItem(componentId, subComponentId))
    item->setIcon(1, iconOf(visible ? kEyeIcon : kNoEyeIcon));
}

// The text is set as the World has it, not edited: no rename follows.
void SceneTreeWidget::showObject(size_t componentId, int subComponentId, const QString& name, bool visible) {
  setVisibleIcon(componentId, subComponentId, visible);
  if (SceneTreeWidgetItem* item = objectItem(componentId, subComponentId)) item->setName(name);
}

std::vector<SceneTreeWidgetItem*> SceneTreeWidget::selectedSceneItems() const {
  std::vector<SceneTreeWidgetItem*> items;
  for (QTreeWidgetItem* item : selectedItems())
    if (SceneTreeWidgetItem* scene = sceneItem(item)) items.push_back(scene);
  return items;
}

// Gives the pairs to delete only for a selection of one sort: components alone, or sub-components
// of one component. Components 0 and 2 give {0, -1} and {2, -1}; component 0 with a part of
// component 1 gives an empty list, as does any fixed item. The pairs come in the order of
// selectedItems() and are not sorted.
SelectionPairs SceneTreeWidget::deletablePairs() const {
  const std::vector<SceneTreeWidgetItem*> items = selectedSceneItems();
  // selectedSceneItems drops items of other classes; unequal counts mean there was one, and then
  // nothing is offered for deletion.
  if (items.empty() || int(items.size()) != selectedItems().size()) return {};
  const SceneTreeWidgetItem& first = *items.front();
  SelectionPairs pairs;
  for (const SceneTreeWidgetItem* item : items) {
    if (first.kind == SceneItemKind::Component && item->kind == SceneItemKind::Component)
      pairs.emplace_back(item->componentId, -1);
    else if (first.kind == SceneItemKind::SubComponent && item->kind == SceneItemKind::SubComponent &&
             item->componentId == first.componentId)
      pairs.emplace_back(item->componentId, subIndex(*item));
    else
      return {};
  }
  return pairs;
}

// The menu follows the selection, not the item under the pointer. One item gets the entries of its
// kind, several get a single delete entry if deletablePairs accepts them, and in the remaining
// cases no menu opens.
void SceneTreeWidget::showContextMenu(const QPoint& point) {
  const std::vector<SceneTreeWidgetItem*> items = selectedSceneItems();
  if (items.empty()) return;
  QMenu menu(this);
  auto add = [&menu](QMenu& into, const char* icon, const QString& text, std::function<void()> effect) {
    QAction* action = into.addAction(QIcon(icon), text);
    connect(action, &QAction::triggered, &menu, std::move(effect));
  };
  if (items.size() == 1) {
    const SceneTreeWidgetItem& item = *items.front();
    // The effects capture copies of the indices, not the item: a receiver of the signal may
    // rebuild the tree while the menu is still running.
    const size_t c = item.componentId;
    switch (item.kind) {
      case SceneItemKind::Sample:
        add(menu, ":/commonDark/sphere.svg", tr("Add a sphere"), [this] { emit onAddSphereComponent(); });
        add(menu, ":/commonDark/cylinder.svg", tr("Add a cylinder"), [this] { emit onAddCylinderComponent(); });
        add(menu, ":/commonDark/cube.svg", tr("Add a cube"), [this] { emit onAddCubeComponent(); });
        add(menu, ":/commonDark/wedge.svg", tr("Add a wedge"), [this] { emit onAddCrackComponent(); });
        add(menu, ":/commonDark/mesh.svg", tr("Add a mesh"), [this] { emit onAddMeshComponent(); });
        break;
      case SceneItemKind::Component: {
        add(menu, ":/commonDark/hideAllButThis.svg", tr("Hide all but this"), [this, c] { emit hideAllButThis(c, -1); });
        add(menu, ":/commonDark/center.svg", tr("Center component"), [this, c] { emit centerComponent(c); });
        add(menu, kDeleteIcon, tr("Delete component"), [this, c] { emit onDelete({{c, -1}}); });
        QMenu* sub = menu.addMenu(QIcon(":/commonDark/add.svg"), tr("Add a subcomponent"));
        add(*sub, ":/commonDark/mesh.svg", tr("Mesh"), [this, c] { emit onAddMeshSubComponent(c); });
        add(*sub, ":/commonDark/sphere.svg", tr("Sphere"), [this, c] { emit onAddSphereSubComponent(c); });
        add(*sub, ":/commonDark/cylinder.svg", tr("Cylinder"), [this, c] { emit onAddCylinderSubComponent(c); });
        add(*sub, ":/commonDark/cube.svg", tr("Cube"), [this, c] { emit onAddCubeSubComponent(c); });
        add(*sub, ":/commonDark/wedge.svg", tr("Wedge"), [this, c] { emit onAddCrackSubComponent(c); });
        break;
      }
      case SceneItemKind::SubComponent: {
        const int s = subIndex(item);
        add(menu, ":/commonDark/hideAllButThis.svg", tr("Hide all but this"), [this, c, s] { emit hideAllButThis(c, s); });
        add(menu, kDeleteIcon, tr("Delete subcomponent"), [this, c, s] { emit onDelete({{c, s}}); });
        break;
      }
      default:
        return;
    }
  } else {
    const SelectionPairs pairs = deletablePairs();
    if (pairs.empty()) return;
    const QString text =
        items.front()->kind == SceneItemKind::Component ? tr("Delete components") : tr("Delete subcomponents");
    add(menu, kDeleteIcon, text, [this, pairs] { emit onDelete(pairs); });
  }
  // Blocks until the menu closes, which lets the menu and its connections live on the stack.
  menu.exec(mapToGlobal(point));
}

// Column 1 holds the eye icon and column 2 the delete icon; a click on the name emits nothing
// here. Delete acts on the clicked row alone, whatever else is selected.
void SceneTreeWidget::onItemClicked(QTreeWidgetItem* clicked, int column) {
  SceneTreeWidgetItem* item = sceneItem(clicked);
  if (!item || (item->kind != SceneItemKind::Component && item->kind != SceneItemKind::SubComponent))
    return;
  if (column == 1) emit visibleModeChange(item->componentId, subIndex(*item));
  if (column == 2) emit onDelete({{item->componentId, subIndex(*item)}});
}

// The base class sees each key first, so moving and searching by keyboard keep working. Delete
// then follows the same rule as the menu for several items: a mixed selection emits nothing.
void SceneTreeWidget::keyPressEvent(QKeyEvent* event) {
  QTreeWidget::keyPressEvent(event);
  if (event->key() != Qt::Key_Delete) return;
  const SelectionPairs pairs = deletablePairs();
  if (!pairs.empty()) emit onDelete(pairs);
}
