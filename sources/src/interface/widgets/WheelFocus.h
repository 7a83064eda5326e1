#pragma once
// Value fields (spin boxes, sliders, combo boxes) take the mouse wheel only
// once the user has focused them. Over a pane of fields the wheel scrolls the
// pane: a field that passes under the pointer keeps its value. Installed on
// the application, it covers every field, those made later included.

#include <QObject>

class QWidget;

class WheelNeedsFocus : public QObject {
  Q_OBJECT

public:
  // Installs itself on the application and sets up the fields there are now.
  explicit WheelNeedsFocus(QObject* parent = nullptr);
  ~WheelNeedsFocus() override;

  static bool isValueField(const QWidget* widget);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
