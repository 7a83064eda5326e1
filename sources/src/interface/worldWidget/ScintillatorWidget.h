#pragma once
// The page of the scene tree's scintillator item: the detector's scintillator
// record (formula, density, gain, refractive index) tied to the scintillator
// catalogue DataBase<Scintillator> as on the sensor and lens pages
// (CatalogueChoice.h), and the scintillator's thickness, which belongs to the
// detector and changes no catalogue state. The formula of a custom record is
// green or red as it parses or not; a catalogue entry's is plain.

#include <QWidget>

#include <functional>
#include <memory>

#include "interface/worldWidget/CatalogueChoice.h"
#include "interface/worldWidget/EditorPage.h"

class QEvent;
class SpinBox;
class World;
struct Scintillator;

namespace Ui {
class ScintillatorForm;
}

class ScintillatorWidget : public QWidget {
  Q_OBJECT

public:
  // Neither pointer is owned; customScintillator is the properties pane's
  // custom record.
  ScintillatorWidget(const World* world, Scintillator* customScintillator, QWidget* parent = nullptr);
  ~ScintillatorWidget() override;

  // Shows the World's scintillator; the list follows the World's name.
  // Filling writes nothing back.
  void updateUI(const World* world);
  void setComposition(const QString& text);
  void selectScintillator(int index);
  void saveScintillatorAs();
  void deleteScintillator();

protected:
  void changeEvent(QEvent* event) override;

private:
  void setUpFields();
  // The handler of the density, gain and refractive-index fields: the
  // record's change (CatalogueChoice::editRecord), then the page showing the
  // World's record, the old one after a refusal.
  void editRecord(const std::function<void(Scintillator&)>& write);
  void showFormulaState(const Scintillator& record);
  void setThickness(double micrometres);
  static editor::CatalogueChoice<Scintillator>::Texts texts();

  editor::PageLog log_{"Scintillator widget"};
  std::unique_ptr<Ui::ScintillatorForm> ui_;
  const World* world_;
  Scintillator* custom_;
  editor::CatalogueChoice<Scintillator> choice_;
};
