#pragma once
// The strip above the 3-D view: the four predefined views, the button of the
// view settings dialog, and the sample-stage angle as a field in degrees and
// a slider over the scan's angle range. Turning either control announces the
// angle on the event bus (WorldAccessor::notifyPreviewAngleChanged); the host
// stores it, turns the stage and calls setSampleStageAngle back, which sets
// both controls without announcing anything. The buttons only emit the two
// signals below. The widget keeps no angle of its own, only the range.

#include <QWidget>

#include <memory>
#include <optional>

#include "interface/viewers/scene3d/PredefinedView.h"

namespace Ui {
class Viewer3dHeaderForm;
}

class Viewer3dHeaderWidget : public QWidget {
  Q_OBJECT

 public:
  // The slider's positions over the angle range.
  static constexpr int kSliderSteps = 100000;

  explicit Viewer3dHeaderWidget(QWidget* parent = nullptr);
  ~Viewer3dHeaderWidget() override;

  // Degrees. Sets the range and both controls, and the slider's tooltip,
  // without emitting or announcing anything. A range of zero width puts the
  // slider at its start.
  void setSampleStageAngle(float angle, float minimum, float maximum);

 signals:
  void onSetPredefinedView(PredefinedView viewId);
  void onViewer3dSettings();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void announceSliderAngle(int position) const;
  // The slider's tip names the angle shown, once one has been given.
  void tipAngle();

  std::unique_ptr<Ui::Viewer3dHeaderForm> ui_;
  float minimum_ = 0.0f;
  float maximum_ = 360.0f;
  std::optional<float> angle_;
};
