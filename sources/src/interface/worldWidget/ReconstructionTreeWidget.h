#pragma once
// The page of the scene tree's "Reconstruction" item: the settings the
// reconstruction reads from the World. Minimum transmission, ramp-filter
// apodization and phase retrieval change how the projections are
// preprocessed, so their edits tell the bus the reconstruction parameters
// changed (the main window then drops the preprocessed projections). The
// geometry - automatic, derived by the World from the detector and the
// distances, or manual in the table and the axis field - only changes the
// volume, so its edits send the geometry notification and keep that file.
//
// Every edit asks the reconstruction guard first; a refusal puts the control
// back from the World.

#include <QWidget>

#include <memory>
#include <optional>

#include "interface/worldWidget/EditorPage.h"

class QEvent;
class QPaintEvent;
class World;

namespace Ui {
class ReconstructionTreeForm;
}

class ReconstructionTreeWidget : public QWidget {
  Q_OBJECT

public:
  explicit ReconstructionTreeWidget(World* world, QWidget* parent = nullptr);
  ~ReconstructionTreeWidget() override;

  // Refreshes the geometry from the page's World, then the filter fields from
  // the given World, all without signals.
  void updateUI(World* world);
  // The geometry group, table and axis field from the page's World; in
  // automatic mode the World derives the geometry first.
  void updateGeometry();

protected:
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void setUpFields();
  void editGeometryMode(bool manual);
  void editCell(int row, int column);
  // The value of a cell as the World stores it, or nothing when the
  // reconstruction could not use it.
  static std::optional<double> cellValue(int row, const QString& text);

  editor::PageLog log_{"Reconstruction tree widget"};
  std::unique_ptr<Ui::ReconstructionTreeForm> ui;
  World* world;
};
