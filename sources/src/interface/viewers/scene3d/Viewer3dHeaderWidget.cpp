/*
 * Ties the strip's buttons to two signals and its angle field and slider to the event bus. Field
 * and slider are never connected to each other: turning one only announces an angle, and the other
 * follows when setSampleStageAngle is called with the result. That call also stores the range by
 * which later slider positions are turned into degrees, and blocks both controls' signals so that
 * the angle does not go round again.
 */
#include "interface/viewers/scene3d/Viewer3dHeaderWidget.h"

#include <QEvent>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

#include "interface/bus/WorldAccessor.h"
#include "interface/widgets/StatusFields.h"
#include "ui_Viewer3dHeaderForm.h"

namespace {

// A double, so that std::clamp gets three arguments of one type and the divisions are not done in
// integers.
constexpr double kSteps = Viewer3dHeaderWidget::kSliderSteps;

// The fraction is taken in single precision, as the angles are given. A range
// of zero width, or an angle that is no number, has no position: the start.
int sliderPosition(float angle, float minimum, float maximum) {
  if (maximum == minimum) return 0;
  // For example 90 in 0..360 gives 0.25, hence position 25000.
  const float fraction = (angle - minimum) / (maximum - minimum);
  const double position = static_cast<double>(fraction) * kSteps;
  // Comparisons with NaN are false, so std::clamp would hand it on to the cast. An infinite
  // quotient also goes to the start, not to the nearer end.
  if (!std::isfinite(position)) return 0;
  // Clamped before the conversion, which is undefined beyond int's range.
  return static_cast<int>(std::clamp(position, 0.0, kSteps));
}

}  // namespace

Viewer3dHeaderWidget::Viewer3dHeaderWidget(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::Viewer3dHeaderForm>()) {
  ui_->setupUi(this);

  const auto viewButton = [this](QPushButton* button, PredefinedView view) {
    connect(button, &QPushButton::clicked, this, [this, view] { emit onSetPredefinedView(view); });
  };
  viewButton(ui_->xyzIsoButton, PredefinedView::Isometric);
  viewButton(ui_->xyButton, PredefinedView::XY);
  viewButton(ui_->xzButton, PredefinedView::XZ);
  viewButton(ui_->yzButton, PredefinedView::YZ);
  connect(ui_->settingsButton, &QPushButton::clicked, this, &Viewer3dHeaderWidget::onViewer3dSettings);

  ui_->previewAngleSlider->setRange(0, kSliderSteps);
  ui_->previewAngleSlider->setSingleStep(kSliderSteps / 10);

  SpinBox* field = ui_->previewAngleSpinBox;
  // The same range as the initial minimum_ and maximum_, so field and slider agree before the
  // first setSampleStageAngle.
  field->setMinimum(0.0);
  field->setMaximum(360.0);
  field->setPrecision(2);
  field->setUnit(QString(QChar(0x00B0)));

  connect(
      field, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
      [](double angle) { WorldAccessor::notifyPreviewAngleChanged(angle); }, Qt::DirectConnection);
  connect(ui_->previewAngleSlider, &QSlider::valueChanged, this, &Viewer3dHeaderWidget::announceSliderAngle,
          Qt::DirectConnection);
}

// Defined here because unique_ptr needs the complete form class to delete it, and the header only
// declares it.
Viewer3dHeaderWidget::~Viewer3dHeaderWidget() = default;

// The product is taken in single precision like the range, the rest in double.
void Viewer3dHeaderWidget::announceSliderAngle(int position) const {
  const float span = (maximum_ - minimum_) * static_cast<float>(position);
  WorldAccessor::notifyPreviewAngleChanged(static_cast<double>(minimum_) + static_cast<double>(span) / kSteps);
}

void Viewer3dHeaderWidget::setSampleStageAngle(float angle, float minimum, float maximum) {
  minimum_ = minimum;
  maximum_ = maximum;
  {
    const QSignalBlocker blocker(ui_->previewAngleSpinBox);
    // The range goes first: a spin box clamps its value to the current range, so -45.5 set under
    // 0..360 would become 0.
    ui_->previewAngleSpinBox->setMinimum(minimum);
    ui_->previewAngleSpinBox->setMaximum(maximum);
    ui_->previewAngleSpinBox->setValue(angle);
  }
  {
    const QSignalBlocker blocker(ui_->previewAngleSlider);
    ui_->previewAngleSlider->setValue(sliderPosition(angle, minimum, maximum));
  }
  // Kept so that the tip can be worded again after a language change.
  angle_ = angle;
  tipAngle();
}

void Viewer3dHeaderWidget::tipAngle() {
  if (!angle_) return;
  ui_->previewAngleSlider->setToolTip(
      tr("Sample stage angle = %1 degrees").arg(statusfields::figureNumber(static_cast<double>(*angle_))));
}

void Viewer3dHeaderWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    ui_->retranslateUi(this);
    tipAngle();
    return;
  }
  QWidget::changeEvent(event);
}
