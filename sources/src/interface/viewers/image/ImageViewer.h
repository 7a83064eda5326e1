#pragma once
// The 2-D viewer of radiographs (projection tab, "radioViewer") and of
// reconstructed slices (reconstruction tab, "sliceViewerWidget"): the first
// slice of a float32 image as a colour map with a colour scale, axes in
// metres with a unit chosen from the extent, one metre as many screen pixels
// on both axes, pan and zoom, a pixel read-out, a context menu for the colour
// map, and a 256-bin histogram of the shown values computed off the GUI thread.
// With nothing to show it shows a message instead of the plot.

#include <QMargins>
#include <QPoint>
#include <QThread>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <qcustomplot.h>

#include "common/image/MemoryImage.h"
#include "interface/viewers/image/HistogramWorker.h"
#include "interface/viewers/image/ImageAxes.h"

class QLabel;
class QMenu;
class SaturationColorMap;

class ImageViewer : public QWidget {
  Q_OBJECT

public:
  explicit ImageViewer(QWidget* parent = nullptr);

  // Sets the object name and, for a non-empty name, restores "colormap" (at
  // the next image), "interpolate" and "logScale" from the viewer's own
  // settings store, each only when stored.
  void setViewerName(const QString& name);
  // Shows the image's first slice. resetView puts the axes back on the whole
  // image (also done when the image's extent or unit changes);
  // resetValueRange puts the colour scale on the image's value range. Only
  // float32 images are shown; any other type leaves a message in place of the
  // plot. A null image changes nothing but the stored image.
  void setImage(MemoryImagePtr image, bool resetView = false, bool resetValueRange = false);
  void setMessage(const QString& text);
  // Hides the plot and shows the message.
  void showMessage();
  // Queues a redraw.
  void replot();
  // The colour range from low to high, in either order, then a redraw. A
  // window of no width is a threshold: values up to it take the lowest
  // colour, those above the highest (the colour scale takes no empty range).
  // A bound that is not a finite number changes nothing.
  void setContrastWindow(double low, double high);
  // One of the twelve gradient presets of the context menu (0 "Gray" .. 11 "Hues").
  void setColormap(int preset);
  void setInterpolation(bool on);
  // Shows ln v (v > 0; other pixels blank) and re-reads the image.
  void setLogDisplay(bool on);
  // Offers "Log image" in the context menu; the GUI program leaves it off.
  void setLogOptionShown(bool shown) { logOptionShown_ = shown; }

  int colormap() const { return colormapPreset_; }
  bool logDisplay() const { return logDisplay_; }
  const MemoryImagePtr& image() const { return image_; }
  const imageviewer::AxisScale& xScale() const { return x_; }
  const imageviewer::AxisScale& yScale() const { return y_; }
  QCPRange valueRange() const { return valueRange_; }
  QString message() const;
  // The thread of the histogram computation under way, if any (a value for
  // tests to watch). The thread object belongs to this thread and is deleted
  // from its event loop, so it stays valid until events are processed; the
  // worker itself may be gone as soon as it has finished.
  const QThread* runningHistogramThread() const { return runningThread_; }

  static imageviewer::AxisUnit unitForExtent(double extent) { return imageviewer::unitForExtent(extent); }
  // Application name of a viewer's settings store (organisation Kelvara):
  // the same prefix for every viewer, then its name.
  static QString settingsApplicationName(const QString& viewerName);
  static QStringList colormapNames();

  // What the tabs reach directly: the plot, the colour map and its scale
  // (data range, axis label), and the saturation highlight, read at every
  // replot: with the flag on and a level above 0, pixels at or above the
  // level are drawn in one highlight colour.
  QCustomPlot* plot;
  SaturationColorMap* colorMap;
  QCPColorScale* colorScale;
  bool highlightSaturation = false;
  double saturationLevel = -1.0;

public slots:
  // Ranges in shown units: kept inside the image's pixel centres, and the
  // unit re-picked for the new bounds.
  void boundXRange(QCPRange range);
  void boundYRange(QCPRange range);
  // A colour range of the same width kept inside the image's value range.
  void boundValueRange(QCPRange range);
  // Grows the axis ranges (within the image) and sets the margins so that one
  // metre is as many screen pixels on both axes.
  void adjustAspectRatio();
  void showContextMenu(QPoint pos);

signals:
  // 0: cursor outside the image (all values 0); 1: column, row and value;
  // 2: also the position in metres.
  void pixelData(int availableData, int xid, int yid, float pixelValue, float posX, float posY);
  void valueRangeChanged(double min, double max);
  void histogramChanged(std::pair<std::vector<float>,std::vector<long long>> histogram);
  // Asks for a histogram of the shown image; the viewer answers it.
  void generateHistogram(int Nbins, double lowEdge, double highEdge);

protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // A change of language: the help tip and the axes' labels in the new one.
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // Answers generateHistogram.
  void startHistogramWorker(int binCount, double lowEdge, double highEdge);
  void onMouseDoubleClick(QMouseEvent* event);
  void onMousePress(QMouseEvent* event);
  void onMouseRelease(QMouseEvent* event);
  void onMouseWheel(QWheelEvent* event);
  void onMouseMove(QMouseEvent* event);

  struct HistogramRequest {
    int binCount;
    double lowEdge;
    double highEdge;
  };

  void buildLook();
  QString interactionsToolTip() const;
  void refuseImage(const QString& message);
  void warnStoredColormap(const QString& name) const;
  bool takeExtents(const MemoryImage& image, bool resetView);
  void fillCells(const MemoryImage& image, double& smallest, double& largest);
  void resetView();
  // Puts the cells on the extents, in the axes' units.
  void placeCells();
  void applyGradient();
  void saveSetting(const QString& key, const QVariant& value) const;
  QMenu* createContextMenu();
  void layOutPlot();
  void readjustAfterLayout();
  int axisThickness(const QCPAxis* axis) const;
  void applyAxisRanges(const QCPRange& x, const QCPRange& y);
  // label: the axis label with %1 for the unit.
  void boundAxis(QCPRange range, imageviewer::AxisScale& scale, QCPAxis* axis, const QString& label);
  bool isOnColorScale(const QPoint& pos) const;
  bool isOnImage(const QPoint& pos) const;
  void emitPixelData(const QPoint& pos);
  // The read-out of a new image: the pixel under a pointer still over the
  // plot, else none; never a value of the image it replaced.
  void emitPixelDataOfNewImage();
  void syncSaturationHighlight();
  void onHistogramWorkerFinished();

  int colormapPreset_ = 0;
  QMargins extraMargins_{0, 0, 10, 0};
  QRect adjustedFor_;  // the axis rectangle the margins were last made for
  bool draggingImage_ = false;
  QPoint lastImagePos_;
  bool draggingScale_ = false;
  QPoint lastScalePos_;
  // Where the pointer stands over the plot; none once it has left.
  std::optional<QPoint> pointer_;
  imageviewer::AxisScale x_;
  imageviewer::AxisScale y_;
  QLabel* messageLabel_;
  MemoryImagePtr image_;
  QCPRange valueRange_{0.0, 0.0};
  bool logDisplay_ = false;
  bool logOptionShown_ = false;
  QThread* runningThread_ = nullptr;
  std::optional<HistogramRequest> pendingHistogram_;
  // Counts the images set: a histogram of an image no longer shown is dropped.
  std::uint64_t imagesSet_ = 0;
};
