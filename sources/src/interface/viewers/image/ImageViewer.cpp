// Construction, settings, the image and the context menu of the viewer; the
// axes live in ImageViewerView.cpp, the mouse in ImageViewerMouse.cpp and the
// histogram in ImageViewerHistogram.cpp.

#include "interface/viewers/image/ImageViewer.h"

#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QVBoxLayout>

#include <cfloat>
#include <climits>
#include <algorithm>
#include <cmath>
#include <utility>
#include <limits>

#include "common/core/ApplicationConstants.h"
#include "common/core/Log.h"
#include "interface/viewers/image/SaturationColorMap.h"

namespace {

// The bin count of the requests made in this file; the generateHistogram signal itself carries the
// count as an argument.
constexpr int kHistogramBins = 256;

const char* typeName(ImageDataType type) {
  switch (type) {
    case ImageDataType::Int8: return "int8";
    case ImageDataType::Int16: return "int16";
    case ImageDataType::Int32: return "int32";
    case ImageDataType::Int64: return "int64";
    case ImageDataType::UInt8: return "uint8";
    case ImageDataType::UInt16: return "uint16";
    case ImageDataType::UInt32: return "uint32";
    case ImageDataType::UInt64: return "uint64";
    case ImageDataType::Float32: return "float32";
    case ImageDataType::Float64: return "float64";
    default: return "unknown";
  }
}

}  // namespace

// Members are initialised in the order the header declares them, so plot has to stay declared
// before colorMap and colorScale, which are built on it. The plot owns the colour map, its layout
// takes the colour scale, and Qt deletes the plot and the label as children of the viewer.
ImageViewer::ImageViewer(QWidget* parent)
    : QWidget(parent),
      plot(new QCustomPlot(this)),
      colorMap(new SaturationColorMap(plot->xAxis, plot->yAxis)),
      colorScale(new QCPColorScale(plot)),
      messageLabel_(new QLabel(this)) {
  // The worker's result crosses threads in a queued connection, for which Qt must know its type;
  // it is registered before a worker can start.
  registerHistogramMetaType();
  setMinimumSize(100, 100);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setToolTip(interactionsToolTip());

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(plot);
  layout->addWidget(messageLabel_);
  // A new viewer begins in the message state; setImage brings the plot forward with the first
  // image it accepts.
  plot->hide();
  messageLabel_->setAlignment(Qt::AlignCenter);
  // Messages name files and quote their readers' reasons: never markup.
  messageLabel_->setTextFormat(Qt::PlainText);
  // A reason with a file's path runs wider than the viewer: it goes on the next lines.
  messageLabel_->setWordWrap(true);

  // Draws axes on all four sides and ties the ranges of the top and right ones to those of the
  // bottom and left.
  plot->axisRect()->setupFullAxesBox(true);
  // adjustAspectRatio chooses the margins to keep both axes at one scale; automatic margins would
  // overwrite them at the next layout.
  plot->axisRect()->setAutoMargins(QCP::msNone);
  // QCustomPlot starts a colour map with 10 x 10 cells of 0; no image, no cells.
  colorMap->data()->setSize(0, 0);
  colorMap->setInterpolate(false);
  plot->plotLayout()->addElement(0, 1, colorScale);
  colorScale->setType(QCPAxis::atRight);
  colorScale->setRangeDrag(false);
  colorScale->setRangeZoom(false);
  // Links range and gradient of map and scale both ways, so later code may set either one. The map
  // takes over the scale's gradient here, which is why applyGradient comes after it.
  colorMap->setColorScale(colorScale);
  applyGradient();
  buildLook();

  // Relays a change of the colour range whatever caused it. The scale stays silent when it is
  // given the range it already has, a case setImage handles itself.
  connect(colorScale, &QCPColorScale::dataRangeChanged, this,
          [this](const QCPRange& range) { emit valueRangeChanged(range.lower, range.upper); });
  connect(plot, &QCustomPlot::mouseDoubleClick, this, &ImageViewer::onMouseDoubleClick);
  connect(plot, &QCustomPlot::mousePress, this, &ImageViewer::onMousePress);
  connect(plot, &QCustomPlot::mouseRelease, this, &ImageViewer::onMouseRelease);
  connect(plot, &QCustomPlot::mouseWheel, this, &ImageViewer::onMouseWheel);
  connect(plot, &QCustomPlot::mouseMove, this, &ImageViewer::onMouseMove);
  plot->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(plot, &QWidget::customContextMenuRequested, this, &ImageViewer::showContextMenu);
  // The viewer answers its own signal. Both ends live in one thread, so emitting it runs
  // startHistogramWorker before the emit returns.
  connect(this, &ImageViewer::generateHistogram, this, &ImageViewer::startHistogramWorker);
  // The tabs write the saturation members and replot the plot themselves.
  connect(plot, &QCustomPlot::beforeReplot, this, &ImageViewer::syncSaturationHighlight);
  // Comes within a replot, after the layout is settled and before anything is drawn, when the size
  // of the axis rectangle is known.
  connect(plot, &QCustomPlot::afterLayout, this, &ImageViewer::readjustAfterLayout);
  plot->installEventFilter(this);
}

void ImageViewer::buildLook() {
  plot->setBackground(QColor(49, 54, 59));
  QFont tickFont = font();
  tickFont.setPointSize(8);
  QFont labelFont = tickFont;
  labelFont.setBold(true);
  const QPen transparent(Qt::transparent);
  const QList<QCPAxis*> axes{plot->xAxis, plot->yAxis, plot->xAxis2, plot->yAxis2, colorScale->axis()};
  for (QCPAxis* axis : axes) {
    axis->setBasePen(transparent);
    axis->grid()->setPen(transparent);
    axis->grid()->setZeroLinePen(transparent);
    axis->setLabelColor(Qt::white);
    axis->setTickLabelColor(Qt::white);
    axis->setLabelFont(labelFont);
    axis->setTickLabelFont(tickFont);
    // QCustomPlot's black ticks vanish on the dark background.
    axis->setTickPen(QPen(Qt::white));
    axis->setSubTickPen(QPen(Qt::white));
  }
  // Turned labels run along the axis, so long numbers do not widen the left margin.
  plot->yAxis->setTickLabelRotation(90);
  colorScale->axis()->setTickLabelRotation(45);
  plot->xAxis->setLabel(tr("X (m)"));
  plot->yAxis->setLabel(tr("Y (m)"));
}

// The markup stays outside the tr() calls, so translators see plain sentences. The text is built
// anew on each call and follows the current language.
QString ImageViewer::interactionsToolTip() const {
  auto item = [](const QString& text) { return "<li>" + text + "</li>"; };
  return "<html><head/><body>"
         "<p>" + tr("Image interactions: ") + "<ul>" + item(tr("Wheel button to zoom in/out")) +
         item(tr("Click and hold to translate")) + item(tr("Double click to reset view")) + "</ul></p>"
         "<p>" + tr("Colormap interactions:") + "<ul>" + item(tr("Wheel button to increase/decrease range")) +
         item(tr("Click and hold to shift range")) + item(tr("Double click to reset range")) + "</ul></p>"
         "</body></html>";
}

// Part of the key under which settings are found again: another prefix or viewer name starts with
// an empty store.
QString ImageViewer::settingsApplicationName(const QString& viewerName) {
  return QStringLiteral("PelorixImageViewer_") + viewerName;
}

QStringList ImageViewer::colormapNames() {
  // Index = QCustomPlot's gradient preset number.
  return {"Gray", "Hot", "Cold", "Night", "Candy", "Geography", "Ion", "Thermal", "Polar", "Spectrum", "Jet", "Hues"};
}

// The settings store is named after the viewer: a developer needs that name,
// the user the one fact that matters.
void ImageViewer::warnStoredColormap(const QString& name) const {
  KVR_LOG(warning) << "The stored colour map of an image viewer is not one of the 12 presets; "
                   << colormapNames()[colormapPreset_].toStdString() << " is kept.";
  KVR_LOG(debug) << "ImageViewer.setViewerName: the colormap setting of " << name.toStdString() << " is not valid";
}

// The name is set before the early return because saveSetting looks at it: an empty name also
// turns saving off.
void ImageViewer::setViewerName(const QString& name) {
  setObjectName(name);
  if (name.isEmpty()) return;
  QSettings settings(QString::fromStdString(ORGANIZATION_NAME), settingsApplicationName(name));
  if (settings.contains("colormap")) {
    bool ok = false;
    // toInt gives 0 for text that is no number, and 0 is a valid preset; only ok tells the two
    // apart.
    const int preset = settings.value("colormap").toInt(&ok);
    if (ok && preset >= 0 && preset < colormapNames().size())
      colormapPreset_ = preset;
    else
      warnStoredColormap(name);
  }
  // Written straight to the members, as the setters would store the values again and re-read the
  // image. An image already shown keeps its cells until the next setImage.
  if (settings.contains("interpolate")) colorMap->setInterpolate(settings.value("interpolate").toBool());
  if (settings.contains("logScale")) logDisplay_ = settings.value("logScale").toBool();
}

void ImageViewer::saveSetting(const QString& key, const QVariant& value) const {
  if (objectName().isEmpty()) return;
  QSettings settings(QString::fromStdString(ORGANIZATION_NAME), settingsApplicationName(objectName()));
  settings.setValue(key, value);
}

void ImageViewer::setContrastWindow(double low, double high) {
  if (!std::isfinite(low) || !std::isfinite(high)) return;
  if (high < low) std::swap(low, high);
  // A window the colour scale would ignore becomes a millionth of the value wide.
  if (!QCPRange::validRange(low, high)) high = low + std::max(std::abs(low) * 1e-6, 1e-30);
  colorScale->setDataRange(QCPRange(low, high));
  replot();
}

void ImageViewer::setImage(MemoryImagePtr image, bool resetView, bool resetValueRange) {
  image_ = std::move(image);
  // Counted before any return: a histogram still being computed carries the old count and is
  // dropped on arrival, even when the same image is set again.
  ++imagesSet_;
  if (!image_) {
    emitPixelDataOfNewImage();
    return;
  }
  if (image_->type != ImageDataType::Float32) {
    KVR_LOG(warning) << "An image of voxel type " << typeName(image_->type)
                     << " is not shown: only float32 images are.";
    refuseImage(tr("This image cannot be shown: its voxel type %1 is not supported (only float32 is).")
                    .arg(typeName(image_->type)));
    return;
  }
  // Refers to what image_ holds, and refuseImage lets go of that, so shown must not be read after
  // such a call.
  const MemoryImage& shown = *image_;
  // Comes before the size check below, which divides by sizeY.
  if (shown.sizeX == 0 || shown.sizeY == 0 || shown.sizeZ == 0) {
    KVR_LOG(warning) << "An image without pixels is not shown.";
    refuseImage(tr("This image cannot be shown: it holds no pixels."));
    return;
  }
  // Divides instead of multiplying, so the test itself cannot overflow: for 50000 x 50000, INT_MAX
  // / 50000 is 42949 and the image is refused.
  if (shown.sizeX > INT_MAX / shown.sizeY) {
    KVR_LOG(warning) << "An image of " << shown.sizeX << " x " << shown.sizeY
                     << " pixels is not shown: it is too large.";
    refuseImage(tr("This image cannot be shown: %1 x %2 pixels are too many.").arg(shown.sizeX).arg(shown.sizeY));
    return;
  }

  messageLabel_->hide();
  plot->show();
  colorMap->data()->setSize(static_cast<int>(shown.sizeX), static_cast<int>(shown.sizeY));
  // The parameter hides the method of the same name, hence the call through this.
  if (takeExtents(shown, resetView))
    this->resetView();
  else
    placeCells();

  double smallest = std::numeric_limits<double>::quiet_NaN();
  double largest = smallest;
  fillCells(shown, smallest, largest);
  // Without a finite value there is no range to show: the colour range stays.
  if (std::isfinite(smallest)) {
    valueRange_ = QCPRange(smallest, largest);
    if (resetValueRange) {
      // Compared before the range is set, so that a reset sends valueRangeChanged once either way:
      // through the scale when the range differs, by hand when it does not.
      const bool changes = colorScale->dataRange() != valueRange_;
      colorScale->setDataRange(valueRange_);
      if (!changes) emit valueRangeChanged(smallest, largest);
    }
    emit generateHistogram(kHistogramBins, smallest, largest);
  } else {
    // The edges are NaN here, which makes the worker's starter send an empty histogram, or queue
    // that request behind a running computation.
    startHistogramWorker(kHistogramBins, smallest, largest);
  }

  // A preset restored by setViewerName is only stored there; this call puts it on the map.
  applyGradient();
  update();
  adjustAspectRatio();
  replot();
  emitPixelDataOfNewImage();
}

// The image is dropped first, so the read-out and the histogram requested below find none. The
// message must be complete before the call, as it may quote the image's own data.
void ImageViewer::refuseImage(const QString& message) {
  image_.reset();
  emitPixelDataOfNewImage();
  setMessage(message);
  showMessage();
  // Clears the histogram, after any computation still under way.
  startHistogramWorker(kHistogramBins, std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::quiet_NaN());
}

// Copies the slice into the map's cells and finds the range of its finite values. Both results are
// left untouched when there is none, so the caller's NaN tells it so. The rows are read as one
// block without padding between them.
void ImageViewer::fillCells(const MemoryImage& image, double& smallest, double& largest) {
  const auto* values = image.rowPtr<float>(0, 0);
  const int columns = static_cast<int>(image.sizeX);
  const int rows = static_cast<int>(image.sizeY);
  QCPColorMapData* cells = colorMap->data();
  float low = FLT_MAX;
  float high = -FLT_MAX;
  bool anyFinite = false;
  for (int row = 0; row < rows; ++row) {
    const float* line = values + static_cast<std::size_t>(row) * static_cast<std::size_t>(columns);
    for (int column = 0; column < columns; ++column) {
      float v = line[column];
      // The comparison is false for zero, negative and NaN values alike, so all of them end as
      // NaN; a value of 1 becomes 0.
      if (logDisplay_) v = v > 0.0f ? std::log(v) : std::numeric_limits<float>::quiet_NaN();
      cells->setCell(column, row, v);
      // Infinities and NaN are stored as cells but kept out of the range, which a single infinity
      // would otherwise make useless.
      if (!std::isfinite(v)) continue;
      anyFinite = true;
      low = std::min(low, v);
      high = std::max(high, v);
    }
  }
  if (anyFinite) {
    smallest = low;
    largest = high;
  }
}

// Changes the text only; the label stays hidden behind a shown plot until showMessage.
void ImageViewer::setMessage(const QString& text) {
  messageLabel_->setText(text);
  update();
}

QString ImageViewer::message() const { return messageLabel_->text(); }

void ImageViewer::showMessage() {
  plot->hide();
  messageLabel_->show();
}

// Several calls before control returns to the event loop end in one redraw, so callers need not
// avoid a second one.
void ImageViewer::replot() { plot->replot(QCustomPlot::rpQueuedReplot); }

// The cast has no check of its own: colormapPreset_ must stay within 0 to 11, which setViewerName
// and setColormap see to before they write it.
void ImageViewer::applyGradient() {
  colorMap->setGradient(QCPColorGradient(static_cast<QCPColorGradient::GradientPreset>(colormapPreset_)));
}

void ImageViewer::setColormap(int preset) {
  if (preset < 0 || preset >= colormapNames().size()) {
    KVR_LOG(warning) << "There is no colour map preset " << preset << "; the presets are 0 to "
                     << colormapNames().size() - 1 << ".";
    return;
  }
  colormapPreset_ = preset;
  saveSetting("colormap", preset);
  applyGradient();
  replot();
}

void ImageViewer::setInterpolation(bool on) {
  colorMap->setInterpolate(on);
  saveSetting("interpolate", on);
  replot();
}

void ImageViewer::setLogDisplay(bool on) {
  logDisplay_ = on;
  saveSetting("logScale", on);
  // The view stays, but the colour range is reset because the values change scale: 1 to 1000
  // becomes 0 to about 6.9. The image is passed by value, so setImage can move it back into
  // image_. Without an image only the flag and its setting change.
  setImage(image_, false, true);
  replot();
}

void ImageViewer::syncSaturationHighlight() {
  std::optional<double> threshold;
  // The cells hold logarithms in log display, so the level is converted to match them: 1000
  // becomes about 6.9. Requiring a level above 0 keeps the logarithm finite, and an empty
  // threshold switches the highlight off.
  if (highlightSaturation && saturationLevel > 0)
    threshold = logDisplay_ ? std::log(saturationLevel) : saturationLevel;
  colorMap->setHighlightThreshold(threshold);
}

// Built anew for each opening, so the check marks show the current state; the menu deletes itself
// when closed.
QMenu* ImageViewer::createContextMenu() {
  auto* menu = new QMenu(tr("Image settings"), this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setToolTipsVisible(true);

  QMenu* maps = menu->addMenu(QIcon(":/commonDark/colorMap.png"), tr("Colormap"));
  // A group is exclusive by default: checking one preset unchecks the last.
  auto* presets = new QActionGroup(maps);
  const QStringList names = colormapNames();
  for (int i = 0; i < names.size(); ++i) {
    QAction* action = maps->addAction(names[i]);
    action->setCheckable(true);
    action->setChecked(i == colormapPreset_);
    presets->addAction(action);
    connect(action, &QAction::triggered, this, [this, i] { setColormap(i); });
  }

  QAction* interpolation = menu->addAction(tr("Linear interpolation"));
  interpolation->setCheckable(true);
  // Set before the connection is made; otherwise opening the menu could fire toggled and store a
  // setting nobody changed. The log entry below keeps the same order.
  interpolation->setChecked(colorMap->interpolate());
  connect(interpolation, &QAction::toggled, this, &ImageViewer::setInterpolation);

  if (logOptionShown_) {
    QAction* log = menu->addAction(tr("Log image"));
    log->setToolTip(tr("Display the logarithm of the image."));
    log->setCheckable(true);
    log->setChecked(logDisplay_);
    connect(log, &QAction::toggled, this, &ImageViewer::setLogDisplay);
  }
  return menu;
}

// popup returns at once, so the viewer keeps running while the menu is open. The position is
// relative to the plot, not to the viewer.
void ImageViewer::showContextMenu(QPoint pos) { createContextMenu()->popup(plot->mapToGlobal(pos)); }
