#include "interface/worldWidget/ReconstructionTreeWidget.h"

#include <QEvent>
#include <QHeaderView>
#include <QLocale>
#include <QSignalBlocker>
#include <QTableWidgetItem>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <limits>

#include "interface/bus/WorldAccessor.h"
#include "interface/widgets/NumberCell.h"
#include "interface/widgets/SpinBox.h"
#include "interface/widgets/WidgetHelpers.h"
#include "ui_ReconstructionTreeForm.h"
#include "world/World.h"

namespace {

enum Row { kVoxelSizeRow = 0, kVolumeSizeRow = 1, kOffsetRow = 2 };

constexpr double kPercent = 100.0;
// Voxel sizes are shown in micrometres.
constexpr editor::ShownUnit kMicrometres{-6};
const QString kMicrometre = QString(QChar(0x00B5)) + "m";
constexpr double kSmallestFloat = std::numeric_limits<float>::min();
constexpr double kHighestFloat = std::numeric_limits<float>::max();
// The cells' digit budget, as a spin box of precision 2 shows: "4.3333 µm".
constexpr int kCellDigits = 5;
constexpr double kAxisLimit = 1e10;
constexpr double kAxisStep = 0.1;
constexpr double kApodizationStep = 10.0;
constexpr double kSmallestMinTransmission = 1e-10;  // percent

float& voxelSize(World& w, int axis) {
  const std::array<float*, 3> v{&w.voxelSize_x, &w.voxelSize_y, &w.voxelSize_z};
  return *v[axis];
}

std::int32_t& volumeSize(World& w, int axis) {
  const std::array<std::int32_t*, 3> v{&w.volumeSize_x, &w.volumeSize_y, &w.volumeSize_z};
  return *v[axis];
}

float& volumePos(World& w, int axis) {
  const std::array<float*, 3> v{&w.volumePos_x, &w.volumePos_y, &w.volumePos_z};
  return *v[axis];
}

// English numbers, text on the left: the same on every system.
void useEnglishLeft(SpinBox& field) {
  field.setLocale(QLocale(QLocale::English));
  field.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// A field that edits one float of the World shown in `unit`: the value
// handed to the World's change, then the field showing what the World holds,
// the float's own digits. The page's floats are all shown so.
void bindScaled(ReconstructionTreeWidget* page, SpinBox* field, const World* world, float World::*member,
                editor::ShownUnit unit) {
  editor::onEdited(field, page, [field, world, member, unit](double value) {
    const float stored = static_cast<float>(unit.stored(value));
    WorldAccessor::change(*world, [member, stored](World& w) { w.*member = stored; });
    editor::setSilently(*field, unit.shown(spinbox::floatDecimal(world->*member)));
  });
}

}  // namespace

ReconstructionTreeWidget::ReconstructionTreeWidget(const World* world, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::ReconstructionTreeForm>()), world(world) {
  ui->setupUi(this);
  connect(ui->geometryGroupBox, &QGroupBox::clicked, this, &ReconstructionTreeWidget::editGeometryMode);
  ui->sizeTableWidget->horizontalHeader()->setSectionsClickable(false);
  ui->sizeTableWidget->verticalHeader()->setSectionsClickable(false);
  connect(ui->sizeTableWidget, &QTableWidget::cellChanged, this, &ReconstructionTreeWidget::editCell);
  setUpFields();
  bindScaled(this, ui->axisSpinBox, world, &World::rotationAxis, {0});
  bindScaled(this, ui->minTransmissionSpinBox, world, &World::minTransmission, editor::kPercentOfOne);
  bindScaled(this, ui->apodizationSpinBox, world, &World::apodizationStart, editor::kPercentOfOne);
  connect(ui->phaseRetrievalGroupBox, &QGroupBox::clicked, this, [this](bool checked) {
    WorldAccessor::change(*this->world, [checked](World& w) { w.doPaganin = checked; });
    const QSignalBlocker blocker(ui->phaseRetrievalGroupBox);
    ui->phaseRetrievalGroupBox->setChecked(this->world->doPaganin);
  });
  bindScaled(this, ui->deltaBetaSpinBox, world, &World::deltaOverBeta, {0});
  updateUI(world);
}

ReconstructionTreeWidget::~ReconstructionTreeWidget() = default;

void ReconstructionTreeWidget::setUpFields() {
  editor::setUp(*ui->axisSpinBox, {spinbox::kFixed, {}, -kAxisLimit, kAxisLimit, 2});
  ui->axisSpinBox->setSingleStep(kAxisStep);
  editor::setUp(*ui->minTransmissionSpinBox,
                {spinbox::kShorter, "%", kSmallestMinTransmission, kPercent, 1, true});
  editor::setUp(*ui->apodizationSpinBox, {spinbox::kFixed, "%", 0, kPercent, 1});
  ui->apodizationSpinBox->setSingleStep(kApodizationStep);
  SpinBox& deltaBeta = *ui->deltaBetaSpinBox;
  editor::setUp(deltaBeta, {spinbox::kShorter, {}, 0, deltaBeta.maximum(), 2, true});
  for (SpinBox* field : {ui->axisSpinBox, ui->minTransmissionSpinBox, ui->apodizationSpinBox, &deltaBeta})
    useEnglishLeft(*field);
}

void ReconstructionTreeWidget::updateUI(const World* source) {
  updateGeometry();
  editor::setSilently(*ui->minTransmissionSpinBox,
                      editor::kPercentOfOne.shown(spinbox::floatDecimal(source->minTransmission)));
  editor::setSilently(*ui->apodizationSpinBox, editor::kPercentOfOne.shown(spinbox::floatDecimal(source->apodizationStart)));
  {
    const QSignalBlocker blocker(ui->phaseRetrievalGroupBox);
    ui->phaseRetrievalGroupBox->setChecked(source->doPaganin);
  }
  editor::setSilently(*ui->deltaBetaSpinBox, spinbox::floatDecimal(source->deltaOverBeta));
}

void ReconstructionTreeWidget::updateGeometry() {
  {
    const QSignalBlocker blocker(ui->geometryGroupBox);
    ui->geometryGroupBox->setChecked(!world->autoGeomConfig);
  }
  // Shows the World as it is: a page shown changes nothing, and the volume
  // on disk is named after these sizes.
  QTableWidget& table = *ui->sizeTableWidget;
  {
    const QSignalBlocker blocker(table);
    for (int axis = 0; axis < 3; ++axis) {
      for (const int row : {kVoxelSizeRow, kVolumeSizeRow, kOffsetRow})
        spinbox::showInCell(*table.item(row, axis), cellShown(row, axis), cellField(row));
    }
  }
  fitColumns(table);
  editor::setSilently(*ui->axisSpinBox, spinbox::floatDecimal(world->rotationAxis));
}

// The three columns alike, as wide as the widest text with its unit needs
// ("12.346 µm"), never narrower than the form's sections.
void ReconstructionTreeWidget::fitColumns(QTableWidget& table) {
  table.resizeColumnsToContents();
  int width = table.horizontalHeader()->minimumSectionSize();
  for (int axis = 0; axis < 3; ++axis) width = std::max(width, table.columnWidth(axis));
  for (int axis = 0; axis < 3; ++axis) table.setColumnWidth(axis, width);
}

void ReconstructionTreeWidget::editGeometryMode(bool manual) {
  WorldAccessor::change(*world, [manual](World& w) {
    w.autoGeomConfig = !manual;
    w.updateAutoGeomConfig();
  });
  updateGeometry();
}

// The cells are numbers of the World's floats and counts: a size is above
// zero in single precision, a count of voxels at least one (the engine takes
// it as an unsigned size, 0 or less would wrap), an offset a finite float.
spinbox::NumberField ReconstructionTreeWidget::cellField(int row) {
  switch (row) {
    case kVoxelSizeRow:
      return {{spinbox::kShorter, kMicrometre},
              kCellDigits,
              {kMicrometres.shown(kSmallestFloat), kMicrometres.shown(kHighestFloat), 0.0, std::nullopt}};
    case kVolumeSizeRow:
      return {{spinbox::kInteger, {}}, kCellDigits, {1, editor::kInt32FieldMaximum, std::nullopt, std::nullopt}};
    default:
      return {{spinbox::kShorter, {}}, kCellDigits + 1, {-kHighestFloat, kHighestFloat, std::nullopt, std::nullopt}};
  }
}

double ReconstructionTreeWidget::cellShown(int row, int column) const {
  switch (row) {
    case kVoxelSizeRow:
      return kMicrometres.shown(spinbox::floatDecimal(readThrough(voxelSize, *world, column)));
    case kVolumeSizeRow:
      return readThrough(volumeSize, *world, column);
    default:
      return spinbox::floatDecimal(readThrough(volumePos, *world, column));
  }
}

std::optional<double> ReconstructionTreeWidget::cellValue(int row, int column) {
  QTableWidget& table = *ui->sizeTableWidget;
  const std::optional<double> shown = spinbox::readCell(table, *table.item(row, column), cellShown(row, column), cellField(row));
  if (!shown || row != kVoxelSizeRow) return shown;
  return kMicrometres.stored(*shown);
}

void ReconstructionTreeWidget::editCell(int row, int column) {
  QTableWidget& table = *ui->sizeTableWidget;
  if (!table.currentItem()) return;
  // A value the reconstruction cannot use is refused before the World's
  // change could ask the user to give up the stored reconstructions for it.
  const std::optional<double> value = cellValue(row, column);
  if (value)
    WorldAccessor::change(*world, [row, column, v = *value](World& w) {
      switch (row) {
        case kVoxelSizeRow:
          voxelSize(w, column) = static_cast<float>(v);
          break;
        case kVolumeSizeRow:
          volumeSize(w, column) = static_cast<std::int32_t>(v);
          break;
        default:
          volumePos(w, column) = static_cast<float>(v);
      }
    });
  updateGeometry();
}

void ReconstructionTreeWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
  QWidget::changeEvent(event);
}

void ReconstructionTreeWidget::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  // The table shows exactly its nine cells, whatever the font and style.
  const QSize full = getTableWidgetFullSize(ui->sizeTableWidget);
  ui->sizeTableWidget->setMinimumSize(full);
  ui->sizeTableWidget->setMaximumSize(full);
}
