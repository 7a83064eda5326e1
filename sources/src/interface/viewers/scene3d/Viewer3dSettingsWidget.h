#pragma once
// The "3D view settings" dialog of the 3-D view's toolbar. The background
// colours follow the user live: each colour the user previews in a picker is
// emitted at once through backgroundColorModified, a cancelled picker emits
// the colour back, an accepted one is written to the host's colour. The line
// width and point size are written through the host's pointers on OK, which
// keeps the dialog open (with an error box) unless both are finite and above
// zero. Every way out but OK (Cancel, Escape, the close button) emits the
// colours the dialog opened with. The other controls are shown disabled, with
// a tool tip saying that they have no effect.
//
// The host connects backgroundColorModified to what applies and stores the
// colours, runs the dialog through dialogs::exec and, when it is accepted,
// applies the line width and point size.

#include <QColor>
#include <QDialog>

#include <memory>

class QPushButton;

namespace Ui {
class Viewer3dSettingsForm;
}

class Viewer3dSettingsWidget : public QDialog {
  Q_OBJECT

 public:
  // The four values belong to the host and must outlive the dialog.
  Viewer3dSettingsWidget(QWidget* parent, double* lineWidth, double* pointSize, QColor& backgroundColorTop,
                         QColor& backgroundColorBottom);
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

  std::unique_ptr<Ui::Viewer3dSettingsForm> ui_;
  double* lineWidth_;
  double* pointSize_;
  QColor* top_;
  QColor* bottom_;
  // The colours as the dialog found them, for Cancel.
  QColor openingTop_;
  QColor openingBottom_;
};
