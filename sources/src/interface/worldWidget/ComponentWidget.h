#pragma once
// The page of one sample component in the properties pane: material and
// density, colour, opacity and display mode in the 3-D view, pose with the
// size of the component, its mesh files, and buttons that ask the scene
// editor for subcomponents, more meshes and centring. The sections are the
// shared ones of the component form (MaterialSection, RenderSection,
// TransformationTable, MeshTable); this page gives them the component.
//
// The page finds its component by index at each use: undo, redo and new
// components may reallocate the World's component list while it is shown. An
// index no longer in the list disables the page.

#include <QWidget>

#include <cstddef>
#include <memory>
#include <string>

class QEvent;
class QResizeEvent;
class World;
class BodySections;

namespace Ui {
class ComponentForm;
}

class ComponentWidget : public QWidget {
  Q_OBJECT

public:
  ComponentWidget(const World* world, std::size_t component, QWidget* parent = nullptr);
  ~ComponentWidget() override;

  // Every section from the World (after undo and redo), as a page built anew shows it.
  void updateUI();
  // The translation, rotation and scale rows (after the 3-D view moved the selection).
  void updateTransformation();

signals:
  void transformationChange();
  void colorChange();
  void displayModeChange();
  void objectsChange();
  void onAddMeshesToComponent(size_t componentId);
  void viewer3DMoveSelection();
  void viewer3DMoveScene();
  void centerComponent();
  void onAddCylinderSubComponent();
  void onAddCubeSubComponent();
  void onAddSphereSubComponent();
  void onAddCrackSubComponent();
  void onAddMeshSubComponent();

protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void connectRequests();

  const World* world_;
  std::string name_;
  std::unique_ptr<Ui::ComponentForm> ui_;
  std::unique_ptr<BodySections> sections_;
};
