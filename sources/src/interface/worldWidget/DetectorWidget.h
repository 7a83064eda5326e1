#pragma once
// The page of the scene tree's detector item: the World's whole detector
// assembly (scintillator and thickness, lens, camera sensor, MTF) tied to the
// detector catalogue DataBase<Detector>. Choosing an entry replaces every
// piece at once; the assembly as it stands can be added under a new name
// (DetectorTypeWidget), and a user entry deleted. The pieces are edited on
// their own pages. An assembly whose name the catalogue does not hold (none
// chosen, a piece's page cleared it, another catalogue's) shows no entry.

#include <QWidget>

#include <memory>

#include "interface/worldWidget/EditorPage.h"

class QEvent;
class World;

namespace Ui {
class DetectorForm;
}

class DetectorWidget : public QWidget {
  Q_OBJECT

public:
  explicit DetectorWidget(const World* world, QWidget* parent = nullptr);
  ~DetectorWidget() override;

  // Shows the entry of the World's assembly (none when the catalogue does not
  // hold its name), the add button while none is shown, the remove button
  // while a user entry is shown.
  void updateUI(const World& world);
  void selectDetector(int index);
  void addDetector();
  void deleteDetector();

protected:
  void changeEvent(QEvent* event) override;

private:
  void showWorldEntry(const World& world);

  editor::PageLog log_{"Detector widget"};
  std::unique_ptr<Ui::DetectorForm> ui_;
  const World* world_;
};
