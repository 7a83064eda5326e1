#pragma once
// The page of the scene tree's "Acquisition Setup" item: the image size, the
// three distances along the beam, exposure time and frame rate, accumulation,
// rotation, and the numbers of projections, flat and dark images, with the
// derived pixel sizes and a drawing of the set-up. Every field writes its
// World value directly (see EditorPage.h); the World is the only state.
//
// Distances: d0 is source to sample, d1 sample to detector. In a cone beam
// the total is the source-detector field and moving the sample keeps it; in a
// parallel beam (spectrum-file source, or a monochromatic line seen through a
// lens) the total means nothing and that field is disabled.

#include <QPixmap>
#include <QWidget>

#include <memory>

#include "interface/worldWidget/EditorPage.h"

class QEvent;
class QPaintEvent;
class SpinBox;
class World;

namespace Ui {
class AcquisitionChainForm;
}

class AcquisitionChainWidget : public QWidget {
  Q_OBJECT

public:
  AcquisitionChainWidget(const World* world, QWidget* parent = nullptr);
  ~AcquisitionChainWidget() override;

  // Refills every field from the World, signals blocked: the page's one fill,
  // at construction and after undo and redo. The distance limits, the
  // source-detector field taking a value or not (a cone beam or a parallel
  // one) and the pixel sizes follow the World too.
  void updateUI(const World* world);
  void updatePixelSizes(const World* world);

  static bool isParallelBeam(const World& world);

protected:
  // Rescales the drawing to the page's width.
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void setUpFields();
  void connectFields();
  void loadDrawing();
  void applyDistanceLimits(const World& world);
  void showDistances(const World& world);

  void editImageSize(SpinBox& field, std::int32_t World::*size, std::int32_t World::*otherSize, double value);
  bool confirmLargeImage(double value, std::int32_t otherSize);
  void editPartialDistance(double World::*edited, double World::*other, double value);
  void editSourceDetectorDistance(double value);
  // The distance fields, their limits and the pixel sizes as the World has them.
  void showDistanceFields();
  void editExposureTime(double seconds);

  editor::PageLog log_{"Acquisition chain widget"};
  std::unique_ptr<Ui::AcquisitionChainForm> ui_;
  const World* world_;
  QPixmap drawing_;
  QPixmap scaledDrawing_;
};
