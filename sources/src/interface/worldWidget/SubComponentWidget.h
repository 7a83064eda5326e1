#pragma once
// The page of one subcomponent of a sample component in the properties pane.
// It is the component page's form and sections given the subcomponent's body,
// without the row of add-subcomponent buttons, with the "Link to parent"
// toggle live, and with the mesh request carrying both indices.
//
// The page finds its subcomponent by its two indices at each use: undo, redo
// and new bodies replace or reallocate the World's vectors while it is shown.
// Indices no longer in the World disable the page.

#include <QWidget>

#include <cstddef>
#include <memory>
#include <string>

class QEvent;
class QResizeEvent;
class World;
class BodySections;
class SampleSubComponent;

namespace Ui {
class ComponentForm;
}

class SubComponentWidget : public QWidget {
  Q_OBJECT

public:
  SubComponentWidget(const World* world, std::size_t component, std::size_t subComponent, QWidget* parent = nullptr);
  ~SubComponentWidget() override;

  // Every section and the parent link from the World (after undo and redo),
  // as a page built anew shows them.
  void updateUI();
  // The translation, rotation and scale rows (after the 3-D view moved the selection).
  void updateTransformation();
  void updateMaterial();
  void updateMeshTable();
  void updateSize();
  void fillMaterialComboBox();
  // Material combo position of the last material choice (0: "<custom>").
  int currentMaterialIndex() const;

  // Binds the subcomponent to its parent's displacements, or frees it. Only
  // later moves of the parent see it: nothing is asked or told.
  void setLinkedToParent(bool checked);

signals:
  void transformationChange();
  void colorChange();
  void displayModeChange();
  void objectsChange();
  void onAddMeshesToSubComponent(size_t componentId, size_t subComponentId);
  void centerSubComponent();

protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  const SampleSubComponent* subComponent() const;
  void showParentLink();

  const World* world_;
  std::size_t component_;
  std::size_t subComponent_;
  std::string name_;
  std::unique_ptr<Ui::ComponentForm> ui_;
  std::unique_ptr<BodySections> sections_;
};
