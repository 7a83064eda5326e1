#include "interface/worldWidget/EditorPage.h"

#include <QCoreApplication>
#include <QSignalBlocker>

#include <limits>
#include <utility>

#include "common/core/Log.h"
#include "common/core/UserMessage.h"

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

void setSilently(SpinBox& field, double value) { field.showStored(value); }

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
  showWhole(edit, text);
}

namespace {
// What the field said before a text too long made it read-only, and whether it shows one.
const char* const kOwnTip = "editor.ownToolTip";
const char* const kCut = "editor.showsCut";
}  // namespace

bool showsCut(const QLineEdit& edit) { return edit.property(kCut).toBool(); }

void showWhole(QLineEdit& edit, const QString& text) {
  const bool wasCut = showsCut(edit);
  if (text.size() <= edit.maxLength()) {
    if (wasCut) {
      edit.setReadOnly(false);
      edit.setToolTip(edit.property(kOwnTip).toString());
      edit.setProperty(kCut, false);
    }
    edit.setText(text);
    return;
  }
  if (!wasCut) {
    edit.setProperty(kOwnTip, edit.toolTip());
    edit.setProperty(kCut, true);
  }
  edit.setReadOnly(true);
  edit.setToolTip(QCoreApplication::translate("editor", "This text is %1 characters long, more than the field can "
                                                        "hold (%2): it is shown by its ends and kept whole, and the "
                                                        "field cannot edit it.")
                      .arg(text.size())
                      .arg(edit.maxLength()));
  edit.setText(QString::fromStdString(kvr::excerpt(text.toStdString())));
}

PageLog::PageLog(std::string name) : name_(std::move(name)) { KVR_LOG(debug) << name_ << " created"; }

PageLog::~PageLog() { KVR_LOG(debug) << name_ << " destroyed"; }

}  // namespace editor
