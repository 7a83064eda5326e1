#pragma once
// The scene editor in the left panel of the main window: the tree of the
// set-up above the properties pane of its selection, in a splitter. It turns
// the tree's selection into the page of the selected item (or a deletion page
// for several objects), announces the selected sample objects to the 3-D
// view, follows the 3-D view's selection, and carries out the requests of the
// tree and of the pane on the main window's World.

#include <QString>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "interface/bus/MetaTypes.h"
#include "interface/worldWidget/SelectionPairs.h"
#include "interface/worldWidget/SceneTreeWidget.h"

class QEvent;
class World;
class SceneElementPropertiesWidget;

namespace Ui {
class SceneForm;
}

class SceneWidget : public QWidget {
  Q_OBJECT

public:
  explicit SceneWidget(QWidget* parent = nullptr);
  ~SceneWidget() override;

  // The World this editor works on, owned by the main window, which outlives
  // the editor. Throws std::runtime_error on a second call and keeps the first.
  void setWorld(World* world);

  // Rebuilds the tree from the World (after new, open, undo and redo).
  void updateTree();
  // Refreshes the shown page from the World (after undo and redo).
  void updateProperties();
  // The pane only: the tree stays usable during runs.
  void setPropertiesEnabled(bool enabled);
  // Selects the objects of these uuids in the tree (selection of the 3-D view).
  void selectObjects(std::vector<uint64_t> selection);
  // The pose rows of a shown component page follow the 3-D view's moves.
  void updateTransformation();

  // The tree, for the main window's tab switch.
  SceneTreeWidget* sceneTreeWidget = nullptr;

signals:
  void transformationChange();
  void colorChange();
  void displayModeChange();
  void objectSelectionChanged(std::vector<uint64_t> selection);
  void objectsChange();
  void objectRenamed();

public slots:
  void onTreeSelectionChanged();

  // Requests of the tree and of the pane on the sample's components.
  virtual void addSphereComponent();
  virtual void addCrackComponent();
  virtual void addCylinderComponent();
  virtual void addCubeComponent();
  virtual void addMeshComponent();
  virtual void addSphereSubComponent(size_t component);
  virtual void addCrackSubComponent(size_t component);
  virtual void addCylinderSubComponent(size_t component);
  virtual void addCubeSubComponent(size_t component);
  virtual void addMeshSubComponent(size_t component);
  virtual void addMeshesToExistingComponent(size_t component);
  virtual void addMeshesToExistingSubComponent(size_t component, size_t subComponent);
  virtual void deleteObjects(std::vector<std::pair<size_t, int> > selection);
  virtual void renameObject(size_t component, int subComponent, QString name);
  virtual void hideAllButThis(size_t component, int subComponent);
  virtual void toggleVisibility(size_t component, int subComponent);
  virtual void centerComponent(size_t component);
  virtual void centerSubComponent(size_t component, size_t subComponent);

protected:
  void changeEvent(QEvent* event) override;

  World* world = nullptr;
  std::unique_ptr<Ui::SceneForm> ui;

private:
  void connectTree();
  void connectPane();
  void restoreSplitter();
  void selectionToPage(std::vector<uint64_t>& uuids);
};
