#pragma once
// The page of the scene tree's "Reconstruction" item: the settings the
// reconstruction reads from the World. Minimum transmission, ramp-filter
// apodization and phase retrieval change how the projections are
// preprocessed: a change of them makes the preprocessed projections stale.
// The geometry - automatic, derived by the World from the detector and the
// distances, or manual in the table and the axis field - only changes the
// volume, and keeps that file.
//
// Every edit goes to the World's change, which asks about stored
// reconstructions; the controls then show the World, the old values after a
// refusal.

#include <QWidget>

#include <memory>
#include <optional>

#include "interface/widgets/SpinBoxText.h"
#include "interface/worldWidget/EditorPage.h"

class QEvent;
class QPaintEvent;
class QTableWidget;
class World;

namespace Ui {
class ReconstructionTreeForm;
}

class ReconstructionTreeWidget : public QWidget {
  Q_OBJECT

public:
  explicit ReconstructionTreeWidget(const World* world, QWidget* parent = nullptr);
  ~ReconstructionTreeWidget() override;

  // Refreshes the geometry from the page's World, then the filter fields from
  // the given World, all without signals.
  void updateUI(const World* world);
  // The geometry group, table and axis field from the page's World; in
  // automatic mode the World derives the geometry first.
  void updateGeometry();

protected:
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void setUpFields();
  static void fitColumns(QTableWidget& table);
  void editGeometryMode(bool manual);
  void editCell(int row, int column);
  // How a row's cells show and read their numbers: voxel sizes in µm (a
  // number typed alone in metres, as in every field), counts and offsets in
  // voxels.
  static spinbox::NumberField cellField(int row);
  // The World's value of a cell, in the cell's unit.
  double cellShown(int row, int column) const;
  // The value typed in a cell as the World stores it (voxel sizes in
  // metres), or nothing when the cell refuses it, saying why at the cell.
  std::optional<double> cellValue(int row, int column);

  editor::PageLog log_{"Reconstruction tree widget"};
  std::unique_ptr<Ui::ReconstructionTreeForm> ui;
  const World* world;
};
