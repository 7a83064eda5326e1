#pragma once
// The strip under the projection tab's radiograph: the expected mean counts
// and noise of a flat-field pixel and the mean detected energy of the set-up,
// and, while the mouse is over the image, the pixel's indices, its position in
// a length unit that fits, and its value in `unit`. The tab pushes every value.

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class ProjectionStatusBarForm;
}

class ProjectionStatusBarWidget : public QWidget {
  Q_OBJECT

public:
  explicit ProjectionStatusBarWidget(QWidget* parent = nullptr);
  ~ProjectionStatusBarWidget() override;

  // Unit of the pixel value ("counts", "%", "rad", "m" or empty), set by the
  // tab for each image it shows; a value in "m" gets an SI prefix.
  QString unit;

public slots:
  // meanEnergy in eV, shown in keV. The two colours fill the read-only fields.
  void setMeanADU(double meanCounts, QColor meanColor, double noisePercent, QColor noiseColor, double meanEnergy);
  void setPixelValue(int xid, int yid, float value);
  void setPixelPosition(int xid, int yid, float posX, float posY, float value);
  void clearPixelData();

protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  QString valueText(float value) const;

  std::unique_ptr<Ui::ProjectionStatusBarForm> ui_;
  bool firstPaint_ = true;
  // The figures shown last, to show again in another language.
  std::function<void()> shownFigures_;
};
