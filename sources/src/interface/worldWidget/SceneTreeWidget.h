#pragma once
// The tree at the top of the scene editor: the acquisition set-up with the
// source and the detector chain, the sample with one item per component and
// subcomponent, the reconstruction and the scatter simulation settings. It
// reads the World when it is rebuilt and never writes it: every request made
// in it (add, delete, centre, hide, rename) is a signal for the scene editor,
// which then rebuilds the tree or changes one icon.

#include <QHash>
#include <QIcon>
#include <QString>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <cstddef>
#include <functional>
#include <limits>
#include <set>
#include <vector>

#include "interface/worldWidget/EditorPage.h"
#include "interface/worldWidget/SceneItemKind.h"
#include "interface/worldWidget/SelectionPairs.h"

class QKeyEvent;
class World;

class SceneTreeWidgetItem : public QTreeWidgetItem {
public:
  // Never None.
  using Kind = SceneItemKind;
  static constexpr size_t kNoIndex = std::numeric_limits<size_t>::max();

  SceneTreeWidgetItem(Kind kind, size_t componentId = kNoIndex, size_t subComponentId = kNoIndex);
  ~SceneTreeWidgetItem() override;

  // A committed name edit of column 0 goes to renameCallback and is not
  // stored: the name shows once the World has it and the tree is rebuilt.
  void setData(int column, int role, const QVariant& value) override;
  // Column 0 of a part: the whole name to edit (Qt::EditRole), the name by
  // its ends to draw (the display role, shownName).
  QVariant data(int column, int role) const override;
  // The part's name as the World has it: drawn by its ends, edited whole.
  void setName(const QString& name);

  Kind kind;
  size_t componentId;
  size_t subComponentId;
  std::function<void(const QString& oldName, const QString& newName)> renameCallback;

private:
  QString name_;
};

// The editor of the name column.
class LineEditDelegate : public QStyledItemDelegate {
  Q_OBJECT

public:
  using QStyledItemDelegate::QStyledItemDelegate;
  ~LineEditDelegate() override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // A name longer than the editor can hold is shown by its ends and never
  // handed back cut (editor::showWhole).
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

// Columns that are not edited (eye and delete icons).
class NoEditDelegate : public QStyledItemDelegate {
  Q_OBJECT

public:
  using QStyledItemDelegate::QStyledItemDelegate;
  ~NoEditDelegate() override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class SceneTreeWidget : public QTreeWidget {
  Q_OBJECT

public:
  explicit SceneTreeWidget(QWidget* parent = nullptr);
  ~SceneTreeWidget() override;

  // Rebuilds every item from the World. Collapsed items stay collapsed while
  // their path of texts is unchanged; nothing is selected afterwards.
  void updateTree(const World* world);
  // After a change of language: the fixed items' names and the items' tips
  // in the new language, in place, the selection and the folds as they were.
  void retranslate();
  void selectComponent(size_t componentId);
  void selectSubComponent(size_t componentId, size_t subComponentId);
  // Selection coming from the 3-D view; an empty list keeps the selection.
  void selectObjects(std::vector<std::pair<size_t, int> > selection);
  void setVisibleIcon(size_t componentId, int subComponentId, bool visible);
  // The item of that object takes this name and eye icon.
  void showObject(size_t componentId, int subComponentId, const QString& name, bool visible);
  SceneTreeWidgetItem* findComponentItem(size_t componentId) const;
  SceneTreeWidgetItem* findSubComponentItem(size_t componentId, size_t subComponentId) const;

  // The selected items as the tree returns them, scene items only.
  std::vector<SceneTreeWidgetItem*> selectedSceneItems() const;

signals:
  void onDelete(std::vector<std::pair<size_t, int> > selection);
  void centerComponent(size_t componentId);
  void onAddSphereComponent();
  void onAddCylinderComponent();
  void onAddCubeComponent();
  void onAddCrackComponent();
  void onAddMeshComponent();
  void onAddMeshSubComponent(size_t componentId);
  void onAddSphereSubComponent(size_t componentId);
  void onAddCylinderSubComponent(size_t componentId);
  void onAddCubeSubComponent(size_t componentId);
  void onAddCrackSubComponent(size_t componentId);
  void visibleModeChange(size_t componentId, int sampleSubComponentId);
  void hideAllButThis(size_t componentId, int sampleSubComponentId);
  void reNameObject(size_t componentId, int sampleSubComponentId, QString newName);

public slots:
  void showContextMenu(const QPoint& point);
  void onItemClicked(QTreeWidgetItem* item, int column);

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  SceneTreeWidgetItem* objectItem(size_t componentId, int subComponentId) const;
  SceneTreeWidgetItem* addFixedItem(QTreeWidgetItem* parent, SceneTreeWidgetItem::Kind kind, const char* icon);
  // The name of an item that is no sample part, in the language shown.
  static QString fixedItemText(SceneTreeWidgetItem::Kind kind);
  // The item of a component or subcomponent, under `parent`; without one the caller places it.
  SceneTreeWidgetItem* addObjectItem(QTreeWidgetItem* parent, const QString& name, int type, size_t componentId,
                                     size_t subComponentId, bool visible);
  // The pairs of a selection the deletion accepts (only components, or only
  // subcomponents of one component), else none.
  SelectionPairs deletablePairs() const;
  // Made once per file: a tree of thousands of parts shows the same few icons.
  QIcon iconOf(const QString& path);

  editor::PageLog log_{"Scene tree widget"};
  QHash<QString, QIcon> icons_;
};
