#pragma once
// The page of the scene tree's PSF item: the detector's blur model, the MTF
// of the World's detector. The model list offers none, a Gaussian point
// spread function and a Lorentzian/Cauchy MTF, both of a width in pixels, and
// an empirical MTF read from a CSV file of "frequency;amplitude" lines. The
// MTF record computes its curve itself; the page changes a copy of it and puts
// the copy into the World only when the whole change succeeded, so a bad file
// never leaves a half-changed detector behind. An accepted change clears the
// detector's catalogue name, since the detector no longer matches its entry.

#include <QWidget>

#include <functional>
#include <memory>

#include "interface/worldWidget/EditorPage.h"

class QEvent;
class World;
struct MTF;

namespace Ui {
class PSFForm;
}

class PSFWidget : public QWidget {
  Q_OBJECT

public:
  // Throws like updateUI for a model outside 0 to 3.
  PSFWidget(const World* world, QWidget* parent = nullptr);
  ~PSFWidget() override;

  // Shows the World's model in the list, its rows and their values. A model
  // outside 0 to 3 throws std::runtime_error "Unsupported PSF model type".
  void updateUI(const World& world);
  // The user's choice of model i, with the width shown as its parameter; the
  // model the World has chosen again changes nothing.
  void selectModel(int index);
  void loadEmpiricalMtf();

protected:
  void changeEvent(QEvent* event) override;

private:
  void fitFileField();
  void editFwhm(double pixels);
  // Runs edit on a copy of the World's MTF; on success the copy is handed to
  // the World's change, which clears the detector name when the MTF differs
  // (true when the World took it or held it already); on an exception the
  // error box shows it and the World stays as it was. The page then shows
  // the World's MTF.
  bool changeMtf(const std::function<void(MTF&)>& edit);

  editor::PageLog log_{"PSF widget"};
  std::unique_ptr<Ui::PSFForm> ui_;
  const World* world_;
};
