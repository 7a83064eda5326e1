#pragma once
// The value fields of the tabs' status bars: disabled, read-only line edits
// whose colour-coded figures show through a read-only background.

#include <QColor>
#include <QLineEdit>
#include <QString>

namespace statusfields {

// Only read-only fields take the background, which is why the fields are.
inline QString readOnlyBackground(const QColor& color) {
  return QStringLiteral("QLineEdit:read-only {background: rgb(%1, %2, %3);}")
      .arg(color.red())
      .arg(color.green())
      .arg(color.blue());
}

// The start of a long figure is the part that matters.
inline void showFromStart(QLineEdit* field, const QString& text) {
  field->setText(text);
  field->setCursorPosition(0);
}

}  // namespace statusfields
