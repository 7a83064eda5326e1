#include "interface/worldWidget/EditorPage.h"

#include <QSignalBlocker>

#include <limits>
#include <utility>

#include "common/core/Log.h"

namespace editor {

namespace {

// The most decimals the toolkit takes.
constexpr int kMostDecimals = 323;

}  // namespace

void setUp(SpinBox& field, const FieldSetUp& s) {
  // The toolkit rounds its range to the field's decimals: at the spin box's
  // usual 100, the smallest normal double would become a minimum of 0, and an
  // exposure time or frame rate of 0 divides by zero.
  if (s.minimum > 0 && s.minimum < 1e-100) field.setDecimals(kMostDecimals);
  field.setDisplayMode(s.mode);
  field.setUnit(s.unit);
  // The smallest normal double is how a page says "above zero": the toolkit
  // holds no smaller positive bound. Zero itself is then what a refusal names.
  if (s.minimum == std::numeric_limits<double>::min())
    field.setMinimumAbove(0);
  else
    field.setMinimum(s.minimum);
  field.setMaximum(s.maximum);
  if (s.precision >= 0) field.setPrecision(s.precision);
  if (s.adaptiveStep) field.setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
}

void setSilently(SpinBox& field, double value) { field.setValue(value, false); }

void setSilently(QCheckBox& box, bool checked) {
  const QSignalBlocker blocker(box);
  box.setChecked(checked);
}

void setSilently(QComboBox& list, int index) {
  const QSignalBlocker blocker(list);
  list.setCurrentIndex(index);
}

void setSilently(QLineEdit& edit, const QString& text) {
  const QSignalBlocker blocker(edit);
  edit.setText(text);
}

PageLog::PageLog(std::string name) : name_(std::move(name)) { KVR_LOG(debug) << name_ << " created"; }

PageLog::~PageLog() { KVR_LOG(debug) << name_ << " destroyed"; }

}  // namespace editor
