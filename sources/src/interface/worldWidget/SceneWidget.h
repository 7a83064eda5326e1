#pragma once
// The scene editor beside the tabs of the main window: the tree of the set-up
// (source, detector chain, reconstruction, sample components) and the
// properties of the selected item. It edits the main window's World in place
// and reports what it changed through its signals and the event bus.
//
// So far the frame only: the tree and the World it will edit. The editor
// pages come with the editors.

#include <QWidget>

#include <cstdint>
#include <vector>

#include "interface/bus/MetaTypes.h"

class QTreeWidget;
class World;

class SceneWidget : public QWidget {
  Q_OBJECT

public:
  explicit SceneWidget(QWidget* parent = nullptr);
  ~SceneWidget() override;

  // The World this editor works on, owned by the main window, which outlives
  // the editor. Throws std::runtime_error on a second call.
  void setWorld(World* world);
  // The tree built anew: its fixed items (the third is "Reconstruction").
  void updateTree();
  // The page of the selected item shown again from the World.
  void updateProperties() {}

  QTreeWidget* sceneTreeWidget = nullptr;

signals:
  void transformationChange();
  void colorChange();
  void displayModeChange();
  void objectSelectionChanged(std::vector<uint64_t> selection);
  void objectsChange();
  void objectRenamed();

private:
  World* world_ = nullptr;
};
