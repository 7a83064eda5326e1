#pragma once
// The page of the scene tree's scatter simulation item: the Monte Carlo
// settings of the World that the projection tab's scatter runs read, and three
// buttons that ask the tab, through the event bus, for a scatter preview at
// the preview angle, for photon tracks in the 3-D view, and for clearing them.
//
// Every setting goes to the World's change: those the scatter images are
// computed from make the merged series stale (asked about when stored); the
// photons drawn in the 3-D view change no image.

#include <QWidget>

#include <functional>
#include <memory>

class QEvent;
class QLabel;
class World;

namespace Ui {
class MonteCarloForm;
}

class MonteCarloWidget : public QWidget {
  Q_OBJECT

public:
  MonteCarloWidget(const World* world, QWidget* parent = nullptr);
  ~MonteCarloWidget() override;

  // Refills every control from the World without emitting any change: the
  // values the run will use (the computed ones under "Auto"), a value outside
  // its field's range shown as it is and named in the page's warning.
  void updateUI();

protected:
  void changeEvent(QEvent* event) override;

private:
  void setUpFields();
  void connectControls();
  // The edit handed to the World's change; the page then shows the World:
  // the new values, or the old ones after a refusal.
  void changeScatter(const std::function<void(World&)>& edit);
  void enableScatter(bool checked);
  void editSubsampling(double value);
  void tickAutoBlur(bool checked);
  void editScaling(double value);
  void tickAutoScaling(bool checked);
  // A tenth of the World's projections, at least 1.
  double subsamplingMaximum() const;

  std::unique_ptr<Ui::MonteCarloForm> ui_;
  const World* world_;
  QLabel* rangeWarning_ = nullptr;
};
