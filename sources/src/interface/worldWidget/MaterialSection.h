#pragma once
// The material group of the component form: a catalogue entry or a formula
// typed by the user, the density in g/cm3, and the catalogue's user entries
// saved, edited and removed through CompositeMaterialForm. Shared by the
// component and subcomponent pages.
//
// The combo shows "<custom>" first, then the catalogue (built-in entries with
// a lock, user entries with a user icon). The material state is not stored:
// it is the body's, whatever edit or undo brought the body there. The body
// holds an entry while it has the entry's name, formula and density; any
// other body is custom. The state decides the entry shown and which buttons
// show.

#include <QObject>

#include <string>

#include "interface/worldWidget/SampleBody.h"

class QWidget;
class World;

namespace Ui {
class ComponentForm;
}

class MaterialSection : public QObject {
  Q_OBJECT

public:
  // Sets the fields up, fills them from the body and connects them. name is
  // the body's name for the log lines.
  MaterialSection(Ui::ComponentForm& ui, const World* world, SampleBody body, std::string name, QWidget* page);

  // Combo items from the catalogue; the body's entry becomes current.
  void fillMaterialComboBox();
  // Colours, buttons and tooltips of the material state.
  void updateMaterial();
  // Refills the formula and density fields and the combo from the body.
  void updateUI();
  // Combo position of the entry the body holds (0: "<custom>").
  int materialIndex() const { return materialIndex_; }

  void setComposition(const QString& text);
  void selectMaterial(int index);
  void setDensity(double gramsPerCubicCentimetre);
  void importDensity();
  void addMaterial();
  void editMaterial();
  void removeMaterial();

private:
  const ObjectSample* object() const;
  // The density field's value in kg/m3.
  double fieldDensity() const;
  // The formula the composition field stands for: the body's own while the
  // field shows it cut (editor::showWhole), else what the field holds.
  std::string fieldFormula() const;
  // The combo, the colours and buttons of the state the body is in now.
  void showState();
  void showFromBody(const ObjectSample& body);
  void showDensity(double kilogramsPerCubicMetre);
  void warn(const QString& text, const QString& title = {});
  // A catalogue change whose user file could not be written holds for this run only.
  void warnIfCatalogueUnsaved();

  Ui::ComponentForm& ui_;
  const World* world_;
  SampleBody body_;
  std::string name_;
  QWidget* page_;
  int materialIndex_ = 0;
};
