/*
 * Lets the user pick a reconstructed image and, for the volume, one of its slices, and shows a
 * pixel's position and value. The slice number stands in both a slider and a spin box: a change in
 * one is copied to the other and announced with volumeSliceIdChanged, while volumeSlice() reads
 * the slider. The slice count has to be set before the image list, because the volume's opening
 * slice is computed from the slider's range.
 */
#include "interface/tabs/reconstruction/ReconstructionStatusBarWidget.h"

#include <QEvent>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

#include "interface/tabs/projection/PixelReadout.h"
#include "interface/widgets/StatusFields.h"
#include "ui_ReconstructionStatusBarForm.h"

namespace {

constexpr int kIntegerMode = 5;
// The entry that stands for the reconstructed volume; the others are single slices.
const char* const kVolume = "Volume";

}  // namespace

ReconstructionStatusBarWidget::ReconstructionStatusBarWidget(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::ReconstructionStatusBarForm>()) {
  // The form's widgets exist only after setupUi. The signals are connected last, so preparing the
  // spin box and slider does not reach the slots.
  ui_->setupUi(this);
  pixelreadout::prepareTable(ui_->coordinatesTable);
  ui_->volumeSliceIdSpinBox->setMinimum(0, true);
  ui_->volumeSliceIdSpinBox->setDisplayMode(kIntegerMode);
  ui_->volumeSliceIdSlider->setSingleStep(1);

  connect(ui_->imageComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          &ReconstructionStatusBarWidget::onImageSelected);
  connect(ui_->volumeSliceIdSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
          &ReconstructionStatusBarWidget::onSliceTyped);
  connect(ui_->volumeSliceIdSlider, &QSlider::valueChanged, this, &ReconstructionStatusBarWidget::onSliderMoved);
}

// Defined here because deleting the form through its unique_ptr needs the complete type from the
// ui_ header.
ReconstructionStatusBarWidget::~ReconstructionStatusBarWidget() = default;

void ReconstructionStatusBarWidget::setImageList(const std::set<QString>& names, const QString& current) {
  QComboBox* box = ui_->imageComboBox;
  // Signals stay on: emptying a filled box selects index -1 and the first entry added selects
  // index 0, so imageSelectionChanged can go out, first with an empty name, before `current` is
  // chosen.
  box->clear();
  // The name is kept as item data beside the text, so labelImage can change what is shown while
  // lookups still go by name.
  for (const QString& name : names) box->addItem(name, name);
  const int index = box->findData(current, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index >= 0) box->setCurrentIndex(index);
  applyVolumeRule();
}

void ReconstructionStatusBarWidget::labelImage(const QString& name, const QString& label) {
  QComboBox* box = ui_->imageComboBox;
  const int index = box->findData(name, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index >= 0) box->setItemText(index, label);
}

void ReconstructionStatusBarWidget::setVolumeSliceCount(int count) {
  // A count of 256 gives slices 0 to 255; a count of 0 still gives the valid range 0 to 0.
  const int last = std::max(count - 1, 0);
  ui_->volumeSliceIdSpinBox->setMinimum(0, true);
  ui_->volumeSliceIdSpinBox->setMaximum(last, true);
  // A range that shrinks below the slider's value moves the slider, and onSliderMoved then
  // announces the new slice.
  ui_->volumeSliceIdSlider->setRange(0, last);
  ui_->volumeSliceIdSlider->setSingleStep(1);
}

// An id outside the range is clamped: with 256 slices, 300 becomes 255. The slider is blocked so
// that onSliderMoved does not announce the slice as well; the emit at the end goes out even when
// the slice is unchanged.
void ReconstructionStatusBarWidget::selectVolumeSlice(int sliceId) {
  QSlider* slider = ui_->volumeSliceIdSlider;
  const int slice = std::clamp(sliceId, slider->minimum(), slider->maximum());
  {
    const QSignalBlocker blocker(slider);
    slider->setValue(slice);
  }
  ui_->volumeSliceIdSpinBox->setValue(slice, false);
  emit volumeSliceIdChanged(slice);
}

void ReconstructionStatusBarWidget::onImageSelected(int index) {
  // Done before the signal, so a receiver that reads volumeSlice() gets the opening slice of a
  // newly selected volume.
  applyVolumeRule();
  emit imageSelectionChanged(ui_->imageComboBox->itemData(index).toString());
}

void ReconstructionStatusBarWidget::applyVolumeRule() {
  if (selectedImage() != QLatin1String(kVolume)) {
    ui_->volumeSliceGroupBox->hide();
    return;
  }
  ui_->volumeSliceGroupBox->show();
  // A volume opens at its middle slice, in the sample, away from the edge
  // noise; the selection signal that follows shows it.
  QSlider* slider = ui_->volumeSliceIdSlider;
  // With 256 slices the maximum is 255 and the middle 128; a single slice gives 0.
  const int middle = (slider->maximum() + 1) / 2;
  {
    const QSignalBlocker blocker(slider);
    slider->setValue(middle);
  }
  ui_->volumeSliceIdSpinBox->setValue(middle, false);
}

int ReconstructionStatusBarWidget::volumeSlice() const { return ui_->volumeSliceIdSlider->value(); }

std::set<QString> ReconstructionStatusBarWidget::imageNames() const {
  std::set<QString> names;
  for (int i = 0; i < ui_->imageComboBox->count(); ++i) names.insert(ui_->imageComboBox->itemData(i).toString());
  return names;
}

QString ReconstructionStatusBarWidget::selectedImage() const { return ui_->imageComboBox->currentData().toString(); }

void ReconstructionStatusBarWidget::onSliceTyped(double value) {
  // The fraction is dropped: 12.7 selects slice 12.
  const int slice = static_cast<int>(std::trunc(value));
  ui_->volumeSliceIdSlider->setValue(slice);
  // The slider emits nothing when it already stands at this slice, so the announcement does not
  // rely on it moving.
  emit volumeSliceIdChanged(slice);
}

void ReconstructionStatusBarWidget::onSliderMoved(int value) {
  ui_->volumeSliceIdSpinBox->setValue(value, false);
  emit volumeSliceIdChanged(value);
}

// The value is shown with five significant digits: 0.0123456 reads 0.012346.
void ReconstructionStatusBarWidget::setPixelValue(int xid, int yid, float value) {
  // Reconstructed values are linear attenuation coefficients.
  pixelreadout::showPixel(ui_->coordinatesTable, ui_->valueLineEdit, xid, yid,
                          statusfields::figureText(value, 'g', 5, QString(" ") + kReconstructedUnit));
}

void ReconstructionStatusBarWidget::setPixelPosition(int xid, int yid, float posX, float posY, float value) {
  setPixelValue(xid, yid, value);
  pixelreadout::showPosition(ui_->coordinatesTable, posX, posY);
}

void ReconstructionStatusBarWidget::clearPixelData() {
  pixelreadout::clear(ui_->coordinatesTable, ui_->valueLineEdit);
}

void ReconstructionStatusBarWidget::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  pixelreadout::fitAtFirstPaint(firstPaint_, ui_->coordinatesTable);
}

void ReconstructionStatusBarWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    ui_->retranslateUi(this);
    pixelreadout::retranslate(firstPaint_, ui_->coordinatesTable);
  }
  QWidget::changeEvent(event);
}
