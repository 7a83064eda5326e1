#pragma once
// The page of the scene tree's lens item: the optics between scintillator and
// camera sensor, the World's Lens record tied to the lens catalogue
// DataBase<Lens> as on the sensor page (CatalogueChoice.h). The aperture is
// edited as a numerical aperture or as an F-number, whichever the record
// holds. "Flat panel" couples the scintillator straight to the sensor: the
// World then holds the lens "DC", the catalogue rows leave the page, and the
// lens it replaced (catalogue or custom) waits in the pane's record for the
// box to be unticked; the custom lens stays as the user made it. Flat-panel records of the
// catalogue are not listed. The resulting pixel sizes, in the scintillator
// plane and at the rotation axis, are shown below.

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "interface/worldWidget/CatalogueChoice.h"
#include "interface/worldWidget/EditorPage.h"

class QEvent;
class SpinBox;
class World;
struct Lens;

namespace Ui {
class LensForm;
}

class LensWidget : public QWidget {
  Q_OBJECT

public:
  // No pointer is owned; customRecord is the properties pane's custom lens,
  // replacedRecord its record of the lens a ticked "Flat panel" replaced.
  LensWidget(const World* world, Lens* customRecord, std::optional<Lens>* replacedRecord, QWidget* parent = nullptr);
  ~LensWidget() override;

  // Shows the World's lens; for a flat panel only its box, the transmission
  // and the pixel sizes. Filling writes nothing back.
  void updateUI(const World& world);
  void selectLens(int index);
  void saveLensAs();
  void deleteLens();

protected:
  void changeEvent(QEvent* event) override;

private:
  void setUpFields();
  // The handler of the three fields: the lens's change (CatalogueChoice::editRecord),
  // then the page showing the World's lens, the old one after a refusal.
  void editField(const std::function<void(Lens&)>& write);
  void switchFlatPanel(bool ticked);
  void switchApertureMode(int row);
  void showTransmissionLabel(const Lens& lens);
  void placeLensRows(bool flatPanel);
  void showPixelSizes(const World& world);
  static editor::CatalogueChoice<Lens>::Texts texts();

  editor::PageLog log_{"Lens widget"};
  std::unique_ptr<Ui::LensForm> ui_;
  const World* world_;
  Lens* custom_;
  std::optional<Lens>* replaced_;
  editor::CatalogueChoice<Lens> choice_;
};
