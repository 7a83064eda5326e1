#pragma once
// The page of the scene tree's camera sensor item: the World's Screen record
// tied to the sensor catalogue DataBase<Screen>. A sensor is chosen from the
// catalogue or edited as the custom one, saved under a new name as a user
// entry, or deleted from the user entries (CatalogueChoice.h has the scheme).
// Pitches are shown in micrometres and the effective pixel surface in percent;
// the World keeps metres and a fraction.

#include <QWidget>

#include <memory>
#include <vector>

#include "interface/worldWidget/CatalogueChoice.h"
#include "interface/worldWidget/EditorPage.h"

class QEvent;
class SpinBox;
class World;
struct Screen;

namespace Ui {
class CameraForm;
}

class CameraWidget : public QWidget {
  Q_OBJECT

public:
  // Neither pointer is owned; customRecord is the properties pane's custom sensor.
  CameraWidget(const World* world, Screen* customRecord, QWidget* parent = nullptr);
  ~CameraWidget() override;

  // Shows the World's sensor: its list entry, the buttons of that state and
  // every field. Filling writes nothing back.
  void updateUI(const World& world);
  void selectScreen(int index);
  void saveScreenAs();
  void deleteScreen();

protected:
  void changeEvent(QEvent* event) override;

private:
  struct Field;
  static const std::vector<Field>& fields();
  void setUpFields();
  void editField(const Field& field, double shown);
  void showFields(const Screen& screen);
  static editor::CatalogueChoice<Screen>::Texts texts();

  editor::PageLog log_{"Camera widget"};
  std::unique_ptr<Ui::CameraForm> ui_;
  const World* world_;
  Screen* custom_;
  editor::CatalogueChoice<Screen> choice_;
};
