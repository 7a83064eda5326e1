#pragma once
// The contrast control of the projection and reconstruction info panels: the
// histogram of the shown image with a green low and a red high line, and a
// "Min:" and a "Max:" field each followed by a lock button. The two lines are
// the image's contrast window: the user drags them or types their values, and
// every change goes out as onContrastChanged. An arriving histogram puts the
// lines on its first and last edge, unless they are locked. A context menu
// fixes the histogram range and switches to the cumulated histogram; a tooltip
// describes the bin under the mouse.
//
// The widget computes no histogram: its owner hands it the image viewer's
// histograms and value range, and forwards generateHistogram to the viewer.
// Line values and the histogram range are single precision; everything
// handed out is widened to double.

#include <QPoint>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

#include "interface/viewers/image/HistogramWorker.h"

class HistogramGraphicsView;
class QMenu;
class QPushButton;
class SpinBox;

namespace Ui {
class HistogramForm;
}

class HistogramWidget : public QWidget {
  Q_OBJECT

public:
  explicit HistogramWidget(QWidget* parent = nullptr);
  ~HistogramWidget() override;

  // An empty histogram clears the view and disables the widget; lines, range
  // and fields keep their values.
  void setHistogram(std::pair<std::vector<float>, std::vector<long long>> histogram);
  // Nothing shown any more (the image is gone): no histogram, the widget
  // disabled. The locks and the fixed range stay, and so do the locked lines
  // and the fixed range; the others and their fields go to zero. Emits nothing.
  void clear();
  // Moves the lines and fields without emitting anything.
  void setContrastLines(double low, double high);
  // Asks for a 256-bin histogram over the range; the view and fields wait for it.
  void setHistogramEdges(double lowEdge, double highEdge);
  void refreshSpinBoxes();
  // The locks and the fixed range hold for the open project's images of one
  // quantity: both lines go free again and the range follows the arriving
  // histograms again, so that the next histogram puts the lines on its edges
  // and the tooltip finds its bins within its own range.
  void releaseLocks();

  // Read-outs for the owner's tests.
  double lowLine() const { return lowLine_; }
  double highLine() const { return highLine_; }
  std::pair<double, double> histogramRange() const { return {lowEdge_, highEdge_}; }
  bool isRangeFixed() const { return fixHistogramRange_; }
  bool showsCumulated() const { return showCumulated_; }
  double totalPopulation() const { return totalPopulation_; }
  const Histogram& histogram() const { return histogram_; }
  const Histogram& cumulatedHistogram() const { return cumulatedHistogram_; }
  HistogramGraphicsView* view() const;
  SpinBox* lowValueSpinBox() const;
  SpinBox* highValueSpinBox() const;

  // Kept fixed while true; releaseLocks clears both, unchecks both buttons and unfixes the range.
  bool lockMin = false;
  bool lockMax = false;
  QPushButton* lockMinButton;
  QPushButton* lockMaxButton;

signals:
  // Declared for the panels; the widget does not emit it.
  void onHistogramEdgesChanged(double lowEdge, double highEdge);
  void onContrastChanged(double lowLine, double highLine);
  void generateHistogram(int Nbins, double lowEdge, double highEdge);

public slots:
  void ShowContextMenu(QPoint pos);

protected:
  void changeEvent(QEvent* event) override;

private:
  void onLowValueChanged(double value);
  void onHighValueChanged(double value);
  void onVerticalLinesMoved(double low, double high);
  void onLockMinToggled(bool checked);
  void onLockMaxToggled(bool checked);
  void updateToolTip(double x);
  QMenu* createContextMenu();
  void showCumulated(bool on);
  void setSingleSteps(double step, bool emitSignals);
  void applyLines();

  std::unique_ptr<Ui::HistogramForm> ui_;
  Histogram histogram_;
  Histogram cumulatedHistogram_;
  double totalPopulation_ = 0.0;
  float lowEdge_ = 0.0f;
  float highEdge_ = 0.0f;
  bool fixHistogramRange_ = false;
  float lowLine_ = 0.0f;
  float highLine_ = 0.0f;
  bool showCumulated_ = false;
};
