#include "interface/worldWidget/AcquisitionChainWidget.h"

#include <QEvent>
#include <QImageReader>
#include <QLayout>
#include <QMessageBox>

#include <cmath>
#include <cstdint>
#include <limits>

#include "common/core/NumericUtils.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/widgets/DialogSeam.h"
#include "interface/widgets/SpinBox.h"
#include "interface/widgets/SpinBoxText.h"
#include "ui_AcquisitionChainForm.h"
#include "world/World.h"

namespace {

constexpr double kHighest = std::numeric_limits<double>::max();
constexpr double kSmallestNormal = std::numeric_limits<double>::min();
constexpr double kShortestDistance = 1e-20;  // m
constexpr double kMaximumImageSide = 8192;
// 2048 x 2048: larger images get a warning before they are accepted.
constexpr std::int64_t kLargeImagePixels = 4194304;
constexpr int kDistancePrecision = 2;
// The drawing leaves this much room beside it in the group box.
constexpr int kDrawingMargin = 10;
// The SVG is read at twice its size, so the scaled drawing stays sharp.
constexpr int kDrawingOversampling = 2;
const char* const kDrawing = ":/icons/sceneIllustration.svg";

QString lengthText(double metres) { return toStringWithSIPrefix(metres, 3, false) + "m"; }

// The source-detector distance as its field shows it: 0.1 m and 0.2 m make
// 0.3 m, not the 0.30000000000000004 m of a binary sum.
double totalDistance(const World& w) { return spinbox::decimalSum({w.d0, w.d1}); }

}  // namespace

AcquisitionChainWidget::AcquisitionChainWidget(const World* world, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::AcquisitionChainForm>()), world_(world) {
  ui_->setupUi(this);
  setUpFields();
  connectFields();
  updateUI(world_);
}

AcquisitionChainWidget::~AcquisitionChainWidget() = default;

bool AcquisitionChainWidget::isParallelBeam(const World& world) {
  const int type = world.source.type;
  return type == 0 || (type == 4 && !world.detector.lens.directCoupling);
}

// In the order the fields appear, the drawing among them; their values,
// limits and pixel sizes come from updateUI.
void AcquisitionChainWidget::setUpFields() {
  const editor::FieldSetUp imageSide{spinbox::kInteger, {}, 8, kMaximumImageSide};
  editor::setUp(*ui_->widthSpinBox, imageSide);
  editor::setUp(*ui_->heightSpinBox, imageSide);
  loadDrawing();

  const editor::FieldSetUp distance{spinbox::kPrefixWithCenti, "m", kShortestDistance, kHighest, kDistancePrecision, true};
  editor::setUp(*ui_->sourceDetectorDistanceSpinBox, distance);
  editor::setUp(*ui_->sourceSampleDistanceSpinBox, distance);
  editor::setUp(*ui_->sampleDetectorDistanceSpinBox, distance);

  const QString degree = QString(QChar(0x00B0));
  editor::setUp(*ui_->startAngleSpinBox, {spinbox::kFixed, degree, 0, 360, 2});
  editor::setUp(*ui_->angleRangeSpinBox, {spinbox::kFixed, degree, 0, kHighest, 2});
  // Counts are 32-bit in the World: a larger one would not survive.
  editor::setUp(*ui_->numberProjectionsSpinBox, {spinbox::kInteger, {}, 2, editor::kInt32FieldMaximum});
  editor::setUp(*ui_->numberReferencesSpinBox, {spinbox::kFixed, {}, 2, editor::kInt32FieldMaximum, 0});
  editor::setUp(*ui_->numberDarksSpinBox, {spinbox::kInteger, {}, 2, editor::kInt32FieldMaximum});
  editor::setUp(*ui_->exposureSpinBox, {spinbox::kPrefix, "s", kSmallestNormal, kHighest, 2, true});
  editor::setUp(*ui_->frameRateSpinBox, {spinbox::kPrefix, "Hz", kSmallestNormal, kHighest, 2, true});
  editor::setUp(*ui_->accumulationSpinBox, {spinbox::kInteger, {}, 1, editor::kInt32FieldMaximum});
  ui_->accumulationSpinBox->setSingleStep(1);
  ui_->accumulationSpinBox->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void AcquisitionChainWidget::connectFields() {
  editor::onEdited(ui_->widthSpinBox, this, [this](double value) {
    editImageSize(*ui_->widthSpinBox, &World::width, &World::height, value);
  });
  editor::onEdited(ui_->heightSpinBox, this, [this](double value) {
    editImageSize(*ui_->heightSpinBox, &World::height, &World::width, value);
  });
  editor::onEdited(ui_->sourceSampleDistanceSpinBox, this,
                   [this](double value) { editPartialDistance(&World::d0, &World::d1, value); });
  editor::onEdited(ui_->sampleDetectorDistanceSpinBox, this,
                   [this](double value) { editPartialDistance(&World::d1, &World::d0, value); });
  editor::onEdited(ui_->sourceDetectorDistanceSpinBox, this, &AcquisitionChainWidget::editSourceDetectorDistance);

  editor::bindField(this, ui_->startAngleSpinBox, world_, [](World& w) -> double& { return w.startingAngle; });
  editor::bindField(this, ui_->angleRangeSpinBox, world_, [](World& w) -> double& { return w.angleRange; });
  editor::bindField(this, ui_->numberProjectionsSpinBox, world_, [](World& w) -> std::int32_t& { return w.n; });
  editor::bindField(this, ui_->numberReferencesSpinBox, world_, [](World& w) -> std::int32_t& { return w.Nrefs; });
  editor::bindField(this, ui_->numberDarksSpinBox, world_, [](World& w) -> std::int32_t& { return w.Ndarks; });
  editor::onEdited(ui_->exposureSpinBox, this, &AcquisitionChainWidget::editExposureTime);
  editor::onEdited(ui_->frameRateSpinBox, this, [this](double hertz) { editExposureTime(1.0 / hertz); });
  editor::bindField(this, ui_->accumulationSpinBox, world_, [](World& w) -> std::int32_t& { return w.accumulation; });
  editor::bindCheckBox(this, ui_->averageAccumulationCheckBox, world_,
                       [](World& w) -> bool& { return w.averageAccumulation; });
}

void AcquisitionChainWidget::loadDrawing() {
  QImageReader reader(kDrawing);
  if (reader.size().isValid()) reader.setScaledSize(reader.size() * kDrawingOversampling);
  const QImage image = reader.read();
  if (!image.isNull()) drawing_ = QPixmap::fromImage(image);
}

void AcquisitionChainWidget::updateUI(const World* world) {
  const World& w = *world;
  editor::setSilently(*ui_->widthSpinBox, w.width);
  editor::setSilently(*ui_->heightSpinBox, w.height);
  applyDistanceLimits(w);
  showDistances(w);
  editor::setSilently(*ui_->startAngleSpinBox, w.startingAngle);
  editor::setSilently(*ui_->angleRangeSpinBox, w.angleRange);
  editor::setSilently(*ui_->numberProjectionsSpinBox, w.n);
  editor::setSilently(*ui_->numberReferencesSpinBox, w.Nrefs);
  editor::setSilently(*ui_->numberDarksSpinBox, w.Ndarks);
  editor::setSilently(*ui_->exposureSpinBox, w.exposureTime);
  editor::setSilently(*ui_->frameRateSpinBox, 1.0 / w.exposureTime);
  editor::setSilently(*ui_->accumulationSpinBox, w.accumulation);
  editor::setSilently(*ui_->averageAccumulationCheckBox, w.averageAccumulation);
  updatePixelSizes(world);
}

void AcquisitionChainWidget::updatePixelSizes(const World* world) {
  const double p = world->getPixelSizeX();
  ui_->pixelSizeScintillatorLineEdit->setText(lengthText(p));
  ui_->pixelSizeObjectLineEdit->setText(lengthText(p * world->d0 / (world->d0 + world->d1)));
}

// Neither distance may reach the total, nor the total d0, so that both stay
// positive, and a refusal says so ("must be smaller than 30 cm"). The margins
// are the neighbouring doubles: a fixed margin such as 1e-20 m is lost in the
// rounding of any total above about 1e-4 m. A parallel beam has no total to type.
void AcquisitionChainWidget::applyDistanceLimits(const World& world) {
  ui_->sourceDetectorDistanceSpinBox->setEnabled(!isParallelBeam(world));
  for (SpinBox* part : {ui_->sourceSampleDistanceSpinBox, ui_->sampleDetectorDistanceSpinBox}) {
    if (isParallelBeam(world))
      part->setMaximum(kHighest, false);
    else
      part->setMaximumBelow(totalDistance(world), false);
  }
  ui_->sourceDetectorDistanceSpinBox->setMinimumAbove(world.d0, false);
}

void AcquisitionChainWidget::showDistances(const World& world) {
  editor::setSilently(*ui_->sourceDetectorDistanceSpinBox, totalDistance(world));
  editor::setSilently(*ui_->sourceSampleDistanceSpinBox, world.d0);
  editor::setSilently(*ui_->sampleDetectorDistanceSpinBox, world.d1);
}

// The memory warning comes before the World's change, which may ask about
// stored radiographs: the user may be asked twice. The size the World has
// already asks nothing.
void AcquisitionChainWidget::editImageSize(SpinBox& field, std::int32_t World::*size, std::int32_t World::*otherSize,
                                           double value) {
  const std::int32_t stored = editor::storedValue<std::int32_t>(value);
  if (stored == world_->*size || confirmLargeImage(value, world_->*otherSize))
    WorldAccessor::change(*world_, [size, stored](World& w) { w.*size = stored; });
  editor::setSilently(field, world_->*size);
}

bool AcquisitionChainWidget::confirmLargeImage(double value, std::int32_t otherSize) {
  const std::int64_t pixels = std::int64_t{editor::storedValue<std::int32_t>(value)} * otherSize;
  if (pixels <= kLargeImagePixels) return true;
  const QString text = tr("You are about to run a simulation that will use a large amount of memory.") + "\n" +
                       tr("Do you really want to continue?");
  return dialogs::warning(this, tr("Large memory allocation"), text, QMessageBox::Ok | QMessageBox::Cancel,
                          QMessageBox::Cancel) == QMessageBox::Ok;
}

// The source-sample or sample-detector distance (`edited`); in a cone beam the
// total stays, so `other` gives up what `edited` gains. The distance typed is
// stored as typed and the other is worked out on the decimal digits of the
// three, so that typing the first distance back gives both back to the bit.
// The distance the World has already changes nothing.
void AcquisitionChainWidget::editPartialDistance(double World::*edited, double World::*other, double value) {
  const bool parallel = isParallelBeam(*world_);
  WorldAccessor::change(*world_, [edited, other, value, parallel](World& w) {
    if (w.*edited == value) return;
    if (!parallel) w.*other = spinbox::decimalSum({w.*edited, w.*other, -value});
    w.*edited = value;
  });
  showDistanceFields();
}

// The sample stays; the detector moves.
void AcquisitionChainWidget::editSourceDetectorDistance(double value) {
  WorldAccessor::change(*world_, [value](World& w) {
    if (totalDistance(w) != value) w.d1 = spinbox::decimalSum({value, -w.d0});
  });
  showDistanceFields();
}

// Limits first: a distance shown beyond the previous limit would be clamped.
void AcquisitionChainWidget::showDistanceFields() {
  applyDistanceLimits(*world_);
  showDistances(*world_);
  updatePixelSizes(world_);
}

// Exposure time and frame rate are one value: either field changes the World,
// and both show what it holds, the old value after a refusal.
void AcquisitionChainWidget::editExposureTime(double seconds) {
  WorldAccessor::change(*world_, [seconds](World& w) { w.exposureTime = seconds; });
  editor::setSilently(*ui_->exposureSpinBox, world_->exposureTime);
  editor::setSilently(*ui_->frameRateSpinBox, 1.0 / world_->exposureTime);
}

void AcquisitionChainWidget::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  const int visibleWidth = visibleRegion().boundingRect().width();
  if (drawing_.isNull() || visibleWidth == 0) return;
  const QMargins box = ui_->distancesGroupBox->contentsMargins();
  const QMargins layout = ui_->distancesGroupBox->layout()->contentsMargins();
  const int width = visibleWidth - box.left() - box.right() - layout.left() - layout.right() - kDrawingMargin;
  // Setting the same pixmap again would only ask for another paint.
  if (width <= 0 || (!scaledDrawing_.isNull() && scaledDrawing_.width() == width)) return;
  scaledDrawing_ = drawing_.scaledToWidth(width, Qt::SmoothTransformation);
  ui_->illustration->setPixmap(scaledDrawing_);
  ui_->illustration->setMinimumHeight(scaledDrawing_.height());
  ui_->illustration->setMaximumHeight(scaledDrawing_.height());
}

void AcquisitionChainWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    ui_->retranslateUi(this);
    if (!scaledDrawing_.isNull()) ui_->illustration->setPixmap(scaledDrawing_);
  }
  QWidget::changeEvent(event);
}
