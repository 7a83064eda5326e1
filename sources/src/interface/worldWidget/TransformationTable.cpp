#include "interface/worldWidget/TransformationTable.h"

#include <QHeaderView>
#include <QLayout>
#include <QIcon>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <utility>

#include "common/core/NumericUtils.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/widgets/AxisColours.h"
#include "interface/widgets/SpinBox.h"
#include "interface/widgets/SpinBoxText.h"
#include "interface/widgets/WidgetHelpers.h"
#include "interface/worldWidget/EditorPage.h"
#include "ui_ComponentForm.h"
#include "world/sample/ObjectSample.h"
#include "world/World.h"

namespace {

enum Row { kTranslation = 0, kRotation = 1, kScale = 2, kSize = 3 };

constexpr double kDegreesPerRadian = 180 / 3.141592653589793;
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kFullTurn = 360;
// Scale editors show the factor x 1000; a typed value goes back by moving its
// decimal point, so that a typed 10 is the 0.01 a file holds.
constexpr editor::ShownUnit kShownScale{-3};
constexpr double kLinkTolerance = 0.001;
constexpr double kSmallestShownScale = 1e-20;
constexpr int kPrecision = 3;
constexpr int kExtraTableWidth = 2;

const char* const kCellStyle = "QDoubleSpinBox{        border-radius: 0px;        padding: 0px;        margin: 0px;}";
const char* const kRowHeaderStyle = "QHeaderView::section { background-color: transparent; }  ";

// X, Y and Z in the colours of the 3-D view's triad.
QString columnHeaderStyle() {
  return QString("QHeaderView::section::first  { color: %1; background-color: transparent; }"
                 "QHeaderView::section::middle { color: %2; background-color: transparent; }"
                 "QHeaderView::section::last   { color: %3; background-color: transparent; }")
      .arg(axiscolours::of(0).name(), axiscolours::of(1).name(), axiscolours::of(2).name());
}

QString lengthText(double metres) { return toStringWithSIPrefix(metres, 3, false) + "m"; }

editor::FieldSetUp rowSetUp(int row) {
  editor::FieldSetUp s;
  s.precision = kPrecision;
  if (row == kTranslation) {
    s.mode = spinbox::kPrefixWithCenti;
    s.unit = "m";
  } else if (row == kRotation) {
    s.unit = QString(QChar(0x00B0));
  } else {
    s.mode = spinbox::kShorter;
    s.minimum = kSmallestShownScale;
    s.adaptiveStep = true;
  }
  return s;
}

}  // namespace

TransformationTable::TransformationTable(Ui::ComponentForm& ui, const World* world, SampleBody body, QWidget* page)
    : QObject(page), ui_(ui), world_(world), body_(std::move(body)), page_(page) {
  QTableWidget& table = *ui_.transformationTable;
  table.horizontalHeader()->setStyleSheet(columnHeaderStyle());
  table.verticalHeader()->setStyleSheet(kRowHeaderStyle);
  connect(ui_.lockScaleButton, &QPushButton::clicked, this, &TransformationTable::setScalesLinked);
  for (int row = kTranslation; row < kScale; ++row)
    for (int column = 0; column < 3; ++column) createTransformationCell(row, column);
  const ObjectSample* object = objectOf(body_, *world_);
  placeScaleEditors(!object || scalesLinked(object->scale));
  for (int column = 0; column < 3; ++column) {
    auto* item = new QTableWidgetItem;
    item->setTextAlignment(Qt::AlignCenter);
    item->setFlags(item->flags() & ~(Qt::ItemIsEditable | Qt::ItemIsEnabled));
    table.setItem(kSize, column, item);
  }
  for (QHeaderView* header : {table.horizontalHeader(), table.verticalHeader()}) {
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionsClickable(false);
  }
  table.horizontalHeader()->setStretchLastSection(false);
  updateUI();
}

bool TransformationTable::scalesLinked(const glm::dvec3& s) {
  const double divisor = std::max(s.x, s.y);
  return std::abs(s.x - s.y) / divisor < kLinkTolerance && std::abs(s.x - s.z) / divisor < kLinkTolerance;
}

double TransformationTable::translationStep(double dx, double dy, double dz) {
  const double largest = std::max({dx, dy, dz});
  return std::pow(10.0, std::round(std::log10((largest + 1e-20) / 100)));
}

SpinBox* TransformationTable::cell(int row, int column) const {
  return qobject_cast<SpinBox*>(ui_.transformationTable->cellWidget(row, column));
}

void TransformationTable::createTransformationCell(int row, int column) {
  if (row == kScale && column != 0 && ui_.lockScaleButton->isChecked()) return;
  auto* editor = new SpinBox(ui_.transformationTable, spinbox::kFixed);
  editor->setAlignment(Qt::AlignCenter);
  editor->setStyleSheet(kCellStyle);
  editor::setUp(*editor, rowSetUp(row));
  if (row == kRotation) editor->setSingleStep(1, false);
  ui_.transformationTable->setCellWidget(row, column, editor);
  editor::onEdited(editor, this, [this, row, column](double value) { setTransformationValue(row, column, value); });
}

void TransformationTable::setTransformationValue(int row, int column, double value) {
  if (updating_) return;
  if (!reachOrDisable(body_, *world_, page_)) return;
  const SampleBody& body = body_;
  WorldAccessor::Edit edit;
  if (row == kTranslation) {
    edit = [&body, column, value](World& w) { body.setTranslation(w, column, value); };
  } else if (row == kRotation) {
    // fmod keeps the sign: 370 gives 10, -370 gives -10.
    const double radians = std::fmod(value, kFullTurn) * kRadiansPerDegree;
    edit = [&body, column, radians](World& w) { body.setRotation(w, column, radians); };
  } else {
    const double factor = kShownScale.stored(value);
    if (column == 0 && ui_.lockScaleButton->isChecked())
      edit = [&body, factor](World& w) { body.setScale(w, factor); };
    else
      edit = [&body, column, factor](World& w) { body.setScaleAxis(w, column, factor); };
  }
  const bool moved = WorldAccessor::change(*world_, edit) == WorldAccessor::Applied::Done;
  // The cells show the body: the new pose, or the old one after a refusal.
  updateTransformation();
  if (moved) emit transformationChange();
}

// The link lives in the button only: a page built on these factors links
// them when they are equal, so a refresh that restores other factors shows
// them as a page built anew does. Typing into a linked editor over factors
// that differ would overwrite the two others.
void TransformationTable::updateUI() {
  const ObjectSample* object = reachOrDisable(body_, *world_, page_);
  if (!object) return;
  const bool linked = scalesLinked(object->scale);
  if (linked != ui_.lockScaleButton->isChecked() || !cell(kScale, 0)) placeScaleEditors(linked);
  updateTransformation();
}

void TransformationTable::updateTransformation() {
  const ObjectSample* object = reachOrDisable(body_, *world_, page_);
  if (!object) return;
  updating_ = true;
  for (int axis = 0; axis < 3; ++axis) {
    editor::setSilently(*cell(kTranslation, axis), object->translation[axis]);
    editor::setSilently(*cell(kRotation, axis), object->rotation[axis] * kDegreesPerRadian);
  }
  editor::setSilently(*cell(kScale, 0), kShownScale.shown(object->scale.x));
  if (!ui_.lockScaleButton->isChecked()) {
    editor::setSilently(*cell(kScale, 1), kShownScale.shown(object->scale.y));
    editor::setSilently(*cell(kScale, 2), kShownScale.shown(object->scale.z));
  }
  updating_ = false;
  updateSize();
}

void TransformationTable::updateSize() {
  const ObjectSample* object = reachOrDisable(body_, *world_, page_);
  if (!object) return;
  const std::vector<double> box = object->getBoundingBox();
  double extents[3];
  for (int axis = 0; axis < 3; ++axis) {
    // While no mesh is loaded yet the box is empty (min above max): no extent.
    extents[axis] = std::max(0.0, box[2 * axis + 1] - box[2 * axis]);
    ui_.transformationTable->item(kSize, axis)->setText(lengthText(extents[axis]));
  }
  const double step = translationStep(extents[0], extents[1], extents[2]);
  for (int axis = 0; axis < 3; ++axis) cell(kTranslation, axis)->setSingleStep(step, false);
}

void TransformationTable::setScalesLinked(bool checked) {
  const ObjectSample* object = reachOrDisable(body_, *world_, page_);
  if (!object) return;
  if (checked) {
    // Linking makes Y and Z equal to X: one change, asked about at most once.
    const SampleBody& body = body_;
    const double x = object->scale.x;
    const WorldAccessor::Applied applied =
        WorldAccessor::change(*world_, [&body, x](World& w) { body.setScale(w, x); });
    if (applied != WorldAccessor::Applied::Done && applied != WorldAccessor::Applied::Unchanged) {
      const QSignalBlocker blocker(ui_.lockScaleButton);
      ui_.lockScaleButton->setChecked(false);
      return;
    }
    placeScaleEditors(true);
    updateTransformation();
    if (applied == WorldAccessor::Applied::Done) emit transformationChange();
  } else {
    // The three factors are already equal: unlinking only gives each its editor.
    placeScaleEditors(false);
    updateTransformation();
  }
}

void TransformationTable::placeScaleEditors(bool linked) {
  QTableWidget& table = *ui_.transformationTable;
  {
    const QSignalBlocker blocker(ui_.lockScaleButton);
    ui_.lockScaleButton->setChecked(linked);
  }
  for (int column = 0; column < 3; ++column) table.removeCellWidget(kScale, column);
  if (linked)
    table.setSpan(kScale, 0, 1, 3);
  else if (table.columnSpan(kScale, 0) > 1)
    table.setSpan(kScale, 0, 1, 1);
  for (int column = 0; column < 3; ++column) createTransformationCell(kScale, column);
  showLinkState();
}

void TransformationTable::showLinkState() {
  QPushButton& button = *ui_.lockScaleButton;
  const bool linked = button.isChecked();
  button.setIcon(QIcon(linked ? ":/commonDark/lock.svg" : ":/commonDark/unlock.svg"));
  button.setText(linked ? componentText(QT_TRANSLATE_NOOP("ComponentWidget", "Unlink scales"))
                        : componentText(QT_TRANSLATE_NOOP("ComponentWidget", "Link scales")));
}

void TransformationTable::fitToContents() {
  QTableWidget& table = *ui_.transformationTable;
  const QSize size = getTableWidgetFullSize(&table) + QSize(kExtraTableWidth, 0);
  if (table.minimumSize() == size && table.maximumSize() == size) return;
  table.setMaximumSize(size);
  table.setMinimumSize(size);
  // The page fits the table from its resize event, which also comes while
  // the page is placed and not shown yet: its layout is then not active, so
  // the table's new size posts no layout request and the rows below would
  // keep the places computed for the table's smaller hint, covering its last
  // row. The layout is brought up to date here instead.
  if (QLayout* layout = page_->layout()) layout->activate();
}
