#pragma once
// The "3D view settings" dialog of the 3-D view's toolbar. The background
// colours follow the user live: each colour the user previews in a picker is
// emitted at once through backgroundColorModified, a cancelled picker emits
// the colour back, an accepted one is written to the host's colour. The line
// width and point size are written through the host's pointers on OK once
// each is a plain number within the sizes the view draws (DrawableSizes.h);
// until then OK keeps the dialog open with an error box naming the range.
// Every way out but OK (Cancel, Escape, the close button) emits the colours
// the dialog opened with. The other controls are shown disabled, with
// a tool tip saying that they have no effect.
//
// The host connects backgroundColorModified to what applies and stores the
// colours, runs the dialog through dialogs::exec and, when it is accepted,
// applies the line width and point size.

#include <QColor>
#include <QDialog>

#include <memory>
#include <optional>

#include "interface/viewers/scene3d/DrawableSizes.h"

class QLineEdit;
class QPushButton;

namespace Ui {
class Viewer3dSettingsForm;
}

class Viewer3dSettingsWidget : public QDialog {
  Q_OBJECT

 public:
  // The four values belong to the host and must outlive the dialog;
  // `drawable`: the line widths and point sizes the host's view draws.
  Viewer3dSettingsWidget(QWidget* parent, double* lineWidth, double* pointSize, QColor& backgroundColorTop,
                         QColor& backgroundColorBottom, const DrawableSizes& drawable);
  ~Viewer3dSettingsWidget() override;

  void reject() override;

 signals:
  void backgroundColorModified(QColor backgroundColorTop, QColor backgroundColorBottom);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  enum class Edge { Top, Bottom };

  void pickColor(Edge edge);
  void emitColors(Edge edge, const QColor& color);
  void onOk();
  void showUnwiredControls();
  // The size typed in `field`, when `range` holds it; else says so with
  // `refusal` (the text quoted, the range's ends) and gives none.
  std::optional<double> typedSize(const QLineEdit* field, const SizeRange& range, const QString& refusal);

  std::unique_ptr<Ui::Viewer3dSettingsForm> ui_;
  double* lineWidth_;
  double* pointSize_;
  DrawableSizes drawable_;
  QColor* top_;
  QColor* bottom_;
  // The colours as the dialog found them, for Cancel.
  QColor openingTop_;
  QColor openingBottom_;
};
