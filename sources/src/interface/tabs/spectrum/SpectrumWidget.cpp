/*
 * Plots the curves of a spectrum, each with a check box that hides or shows it, above a status bar
 * of figures. The constructor builds one entry in curves for each style, with its graph and box,
 * and the later methods look entries up by the curve's key. setSpectrum fills the graphs and finds
 * maxEnergy, which then bounds each drag, zoom and reset of the x axis, while the y axis stays
 * within 0 to 1. Drawing is put off while the widget is hidden and caught up when it is shown.
 */
#include "interface/tabs/spectrum/SpectrumWidget.h"

#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QIcon>
#include <QMenu>
#include <QPen>
#include <QShowEvent>
#include <QVector>

#include <qcustomplot.h>

#include <algorithm>
#include <vector>

#include "common/core/Log.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/widgets/DialogSeam.h"
#include "renderer/spectrum/Spectrum.h"
#include "ui_SpectrumForm.h"

namespace {

struct CurveStyle {
  const char* key;  // the curve's name in the Spectrum
  const char* name;
  QColor color;
};

// In drawing order: the detected spectrum goes last, on top of the others.
const CurveStyle kCurveStyles[] = {
    {"Discretized total", QT_TRANSLATE_NOOP("SpectrumWidget", "Sampled spectrum"), QColor(245, 183, 0)},
    {"Filter", QT_TRANSLATE_NOOP("SpectrumWidget", "Filter transmission"), QColor(25, 123, 189)},
    {"Scintillator\nsensitivity", QT_TRANSLATE_NOOP("SpectrumWidget", "Scintillator efficiency"),
     QColor(251, 97, 7)},
    {"Source\nspectrum", QT_TRANSLATE_NOOP("SpectrumWidget", "Source spectrum"), QColor(123, 197, 24)},
    {"Total", QT_TRANSLATE_NOOP("SpectrumWidget", "Detected spectrum"), QColor(200, 170, 255)},
};

// The view moved into [0, bound] keeping its width where it fits.
QCPRange clamped(const QCPRange& range, double bound) {
  // With bound 60, [-2, 8] becomes [0, 10] and [55, 65] becomes [50, 60]. The second test works on
  // the result of the first, so the too wide [-10, 90] goes through [0, 100] and ends as [0, 60].
  const double width = range.upper - range.lower;
  QCPRange result = range;
  if (result.lower < 0.0) result = QCPRange(0.0, width);
  if (result.upper > bound) result = QCPRange(bound - std::min(bound, width), bound);
  return result;
}

void clampAxis(QCPAxis* axis, const QCPRange& range, double bound) {
  const QCPRange inside = clamped(range, bound);
  // Applying the range signals again, with a range that needs no change.
  if (inside != range) axis->setRange(inside);
}

}  // namespace

SpectrumWidget::SpectrumWidget(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::SpectrumForm>()) {
  ui->setupUi(this);
  QCustomPlot* plot = ui->plotWidget;

  // The plot draws its graphs in the order they are added, so this loop follows the style table
  // and must run before the next one, which needs each graph for its pen.
  for (const CurveStyle& style : kCurveStyles) {
    CurveInfo& info = curves[style.key];
    info.name = tr(style.name).toStdString();
    info.color = style.color;
    info.graph = plot->addGraph();
  }

  for (auto& [key, info] : curves) {
    info.checkBox = new QCheckBox(QString::fromStdString(info.name), this);
    info.checkBox->setChecked(true);
    info.checkBox->setStyleSheet(QStringLiteral("QCheckBox { font-size: 10pt; color: rgb(%1, %2, %3); }")
                                     .arg(info.color.red())
                                     .arg(info.color.green())
                                     .arg(info.color.blue()));
    // The number of boxes already placed gives the next cell, three to a row: the fourth box has k
    // = 3 and goes to row 1, column 0.
    const int k = ui->checkBoxesLayout->count();
    ui->checkBoxesLayout->addWidget(info.checkBox, k / 3, k % 3);
    info.graph->setPen(QPen(info.color, 2));
  }

  plot->setBackground(QBrush(QColor(69, 69, 86)));

  const QPen hidden(Qt::transparent, 0);
  plot->yAxis->setBasePen(hidden);
  plot->yAxis->setTickPen(hidden);
  plot->yAxis->setSubTickPen(hidden);
  plot->yAxis->setTickLabelColor(Qt::transparent);

  const QPen white(Qt::white, 0);
  plot->xAxis->setLabel(tr("Energy (keV)"));
  plot->xAxis->setLabelColor(Qt::white);
  plot->xAxis->setBasePen(white);
  plot->xAxis->setTickPen(white);
  plot->xAxis->setSubTickPen(white);
  plot->xAxis->setTickLabelColor(Qt::white);
  QFont tickFont = plot->xAxis->tickLabelFont();
  tickFont.setBold(true);
  tickFont.setPointSize(10);
  plot->xAxis->setTickLabelFont(tickFont);
  QFont labelFont = plot->xAxis->labelFont();
  labelFont.setBold(true);
  labelFont.setPointSize(14);
  plot->xAxis->setLabelFont(labelFont);

  plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  // Set before the range signals are connected below, so the handlers do not run for it.
  plot->yAxis->setRange(0.0, 1.0);

  connect(plot, &QCustomPlot::mouseDoubleClick, this, [this] { resetView(); });
  connect(plot->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, &SpectrumWidget::onXRangeChanged);
  connect(plot->yAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, &SpectrumWidget::onYRangeChanged);
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, &SpectrumWidget::showContextMenu);
  plot->setContextMenuPolicy(Qt::CustomContextMenu);
  // The position comes in the plot's coordinates; adding the plot's own position turns it into
  // this widget's, which showContextMenu maps to the screen. This holds while the plot is a direct
  // child.
  connect(plot, &QWidget::customContextMenuRequested, this,
          [this, plot](const QPoint& pos) { showContextMenu(plot->pos() + pos); });
}

// Defined here, where the form's full type is known, as unique_ptr needs in order to delete it.
SpectrumWidget::~SpectrumWidget() = default;

void SpectrumWidget::setSpectrum(const Spectrum& spectrum, bool rescale) {
  // The boxes are connected again below; without this, each new spectrum would add another handler
  // and one click would replot several times.
  for (auto& entry : curves) entry.second.checkBox->disconnect();

  maxEnergy = 0.0;
  for (const auto& [name, points] : spectrum.curves) {
    // find rather than [], which would add an entry without a check box for an unknown name, and
    // the loop above uses the box of each entry.
    const auto found = curves.find(name);
    if (found == curves.end()) {
      KVR_LOG(error) << "Can't find curve information for curve " << name;
      continue;
    }
    // A spike is three points of one energy (0, the flux, 0): the plot's own
    // sort is not stable and would draw a line from one spike to the next.
    std::vector<CurvePoint> ordered = points;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; });
    QVector<double> keys, values;
    keys.reserve(int(ordered.size()));
    values.reserve(int(ordered.size()));
    for (const CurvePoint& point : ordered) {
      keys.push_back(point.x);
      values.push_back(point.y);
      maxEnergy = std::max(maxEnergy, double(point.x));
    }
    CurveInfo& info = found->second;
    // The last argument says the keys are already sorted, so the plot skips its own sort and the
    // order made above survives.
    info.graph->setData(keys, values, true);
    // A curve the user has hidden stays hidden when a new spectrum arrives.
    info.graph->setVisible(info.checkBox->isChecked());
    QCPGraph* graph = info.graph;
    connect(info.checkBox, &QCheckBox::clicked, this, [this, graph](bool checked) {
      graph->setVisible(checked);
      ui->plotWidget->replot();
    });
  }

  // Without rescale the user's view is left as it is. The ranges are set only now because
  // onXRangeChanged clamps them to maxEnergy, which has to be that of the new spectrum.
  if (rescale) {
    ui->plotWidget->yAxis->setRange(0.0, 1.0);
    ui->plotWidget->xAxis->setRange(0.0, maxEnergy);
  }
  replotWhenShown();
}

void SpectrumWidget::replotWhenShown() {
  // Several spectra set while hidden cost a single replot: the flag stays up until showEvent,
  // where the widget already counts as visible, so the second call draws and clears it.
  replotPending_ = !isVisible();
  if (!replotPending_) ui->plotWidget->replot();
}

void SpectrumWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (replotPending_) replotWhenShown();
}

QString SpectrumWidget::savePrefix(const QString& fileName) {
  // A dot in a folder name is no extension.
  const int dot = fileName.lastIndexOf('.');
  // "/data/run.v2/out" stays whole, as its last dot comes before the last slash;
  // "/data/run.v2/out.txt" loses ".txt". With neither dot nor slash both indexes are -1 and the
  // name is kept.
  return dot > fileName.lastIndexOf('/') ? fileName.left(dot) : fileName;
}

// The status bar remembers the figures and shows them again itself after a language change, so
// changeEvent here leaves them alone.
void SpectrumWidget::setMeanADU(double mean, QColor meanColor, double noise, QColor noiseColor) {
  ui->statusBar->setMeanADU(mean, meanColor, noise, noiseColor);
}

void SpectrumWidget::setMeanEnergy(double value) { ui->statusBar->setMeanEnergy(value); }

void SpectrumWidget::setFlux(double value) { ui->statusBar->setFlux(value); }

void SpectrumWidget::setFilteredFlux(double value) { ui->statusBar->setFilteredFlux(value); }

void SpectrumWidget::onXRangeChanged(const QCPRange& range) { clampAxis(ui->plotWidget->xAxis, range, maxEnergy); }

void SpectrumWidget::onYRangeChanged(const QCPRange& range) { clampAxis(ui->plotWidget->yAxis, range, 1.0); }

void SpectrumWidget::resetView() {
  ui->plotWidget->xAxis->setRange(0.0, maxEnergy);
  ui->plotWidget->yAxis->setRange(0.0, 1.0);
  // Setting a range does not draw by itself.
  ui->plotWidget->replot();
}

void SpectrumWidget::showContextMenu(const QPoint& pos) {
  QMenu menu(tr("Spectrum Menu"), this);
  QAction* save = menu.addAction(QIcon(":/commonDark/save.svg"), tr("Save spectrums"));
  connect(save, &QAction::triggered, this, &SpectrumWidget::saveSpectrums);
  // exec returns only once the menu is closed, so the menu can live on the stack and the action
  // fires while it still exists.
  menu.exec(mapToGlobal(pos));
}

void SpectrumWidget::saveSpectrums() {
  const QString fileName = dialogs::getSaveFileName(this, tr("Save prefix"));
  // An empty name means the dialog was cancelled.
  if (fileName.isEmpty()) return;
  WorldAccessor::notifySaveSpectrum(savePrefix(fileName));
}

void SpectrumWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    ui->retranslateUi(this);
    // retranslateUi covers only what the form holds; the boxes and the axis label get their texts
    // in code and must be translated again here.
    for (const CurveStyle& style : kCurveStyles) {
      CurveInfo& info = curves[style.key];
      if (!info.checkBox) continue;
      info.name = tr(style.name).toStdString();
      info.checkBox->setText(QString::fromStdString(info.name));
    }
    ui->plotWidget->xAxis->setLabel(tr("Energy (keV)"));
    ui->plotWidget->replot();
  }
  QWidget::changeEvent(event);
}
