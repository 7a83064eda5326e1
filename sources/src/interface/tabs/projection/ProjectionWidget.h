#pragma once
// The projection tab: preview and full simulation of the radiographs, the
// Monte Carlo scatter run and the statistics of the set-up.
//
// So far the frame only: the World it will work on and the signals the main
// window listens to. The tab's pages and workers come with the tab.

#include <QColor>
#include <QWidget>

#include "common/image/MemoryImage.h"

class World;

class ProjectionWidget : public QWidget {
  Q_OBJECT

public:
  // The tab widget adopts the page.
  explicit ProjectionWidget(QWidget* parent = nullptr);
  ~ProjectionWidget() override;

  // The main window's World, which outlives the tab. Throws std::runtime_error on a second call.
  void setWorld(World* world);

  // Whether the radiograph viewer marks saturated pixels; without a World nothing changes.
  bool highlightSaturation() const { return highlightSaturation_; }

  // The run state and the refreshes the main window asks for. Until the
  // tab's pages and workers are here it runs nothing and shows no results.
  bool _isActive() const { return false; }
  bool isShowingSimulation() const { return false; }
  void computeSimulationInfo() {}
  void makePreview() {}
  void loadWorld() {}
  void showPreviewPage() {}
  void setPreviewAngle(double) {}
  void setSimulationAngle(double) {}

public slots:
  void setHighlightSaturation(bool highlight);

signals:
  void ADUChanged(double mean, QColor meanColor, double noise, QColor noiseColor);
  void meanEnergyChanged(double value);
  void fluxChanged(double value);
  void filteredFluxChanged(double value);
  void projectionsComputed();
  void processing();
  void finished();
  void newProjection(MemoryImagePtr image);
  void displayRange(double low, double high);

private:
  World* world_ = nullptr;
  bool highlightSaturation_ = false;
};
