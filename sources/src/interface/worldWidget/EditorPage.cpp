#include "interface/worldWidget/EditorPage.h"

#include <QSignalBlocker>

#include <utility>

#include "common/core/Log.h"

namespace editor {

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

PageLog::PageLog(std::string name) : name_(std::move(name)) { KVR_LOG(info) << name_ << " created"; }

PageLog::~PageLog() { KVR_LOG(info) << name_ << " destroyed"; }

}  // namespace editor
