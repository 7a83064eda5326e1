/*
 * Keeps one contrast window, held as two floats, in step between the lines drawn in the view, the
 * two number fields and the listeners of onContrastChanged. A change from the fields, the mouse,
 * the owner or a new histogram first updates the members, then goes on to the places that do not
 * have it yet. The fields are written with signals off, so a change does not come back as a new
 * one. setHistogramEdges only sends a request; the counts, the drawing and the fields change when
 * a histogram comes in through setHistogram.
 */
#include "interface/viewers/image/HistogramWidget.h"

#include <QAction>
#include <QEvent>
#include <QIcon>
#include <QMenu>

#include <cmath>
#include <numeric>

#include "interface/viewers/image/HistogramDrawing.h"
#include "interface/viewers/image/HistogramGraphicsView.h"
#include "interface/widgets/SpinBox.h"
#include "interface/widgets/StatusFields.h"
#include "ui_HistogramForm.h"

namespace {

// Only the request uses this number; the tooltip takes its bin count from the histogram that
// arrived.
constexpr int kRequestedBins = 256;
constexpr int kDisplayMode = 2;  // the shorter of fixed and scientific
constexpr int kPrecision = 2;

const char* const kLockIcon = ":/commonDark/lock.svg";
const char* const kUnlockIcon = ":/commonDark/unlock.svg";
const char* const kCumulatedIcon = ":/commonDark/cumulativeHistogram.svg";
const char* const kPlainIcon = ":/commonDark/histogram.svg";


// Counts 2, 5, 3, 1 become 2, 7, 10, 11. The edges stay as they are, so a bin index means the same
// interval in both histograms.
Histogram cumulated(const Histogram& histogram) {
  Histogram result = histogram;
  auto& counts = result.second;
  std::partial_sum(counts.begin(), counts.end(), counts.begin());
  return result;
}

}  // namespace

HistogramWidget::HistogramWidget(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::HistogramForm>()) {
  // Must come first: view(), the field accessors and the lock buttons all point into the form.
  ui_->setupUi(this);
  lockMinButton = ui_->lockMinButton;
  lockMaxButton = ui_->lockMaxButton;
  setEnabled(false);

  connect(view(), &HistogramGraphicsView::onMouseOver, this, &HistogramWidget::updateToolTip);
  connect(view(), &HistogramGraphicsView::onVerticalLinesMoved, this, &HistogramWidget::onVerticalLinesMoved);

  for (SpinBox* field : {lowValueSpinBox(), highValueSpinBox()}) {
    field->setDisplayMode(kDisplayMode);
    field->setPrecision(kPrecision);
  }
  // Connected after the fields' display set-up, so nothing the set-up might signal is taken for a
  // typed value.
  connect(lowValueSpinBox(), QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
          &HistogramWidget::onLowValueChanged);
  connect(highValueSpinBox(), QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
          &HistogramWidget::onHighValueChanged);
  connect(lockMinButton, &QPushButton::toggled, this, &HistogramWidget::onLockMinToggled);
  connect(lockMaxButton, &QPushButton::toggled, this, &HistogramWidget::onLockMaxToggled);

  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, &HistogramWidget::ShowContextMenu);
}

// Defined here because the unique_ptr needs the complete Ui::HistogramForm, which the header only
// forward-declares.
HistogramWidget::~HistogramWidget() = default;

HistogramGraphicsView* HistogramWidget::view() const { return ui_->histogramGraphicsView; }
SpinBox* HistogramWidget::lowValueSpinBox() const { return ui_->contrastLowValueSpinBox; }
SpinBox* HistogramWidget::highValueSpinBox() const { return ui_->contrastHighValueSpinBox; }

void HistogramWidget::setHistogram(std::pair<std::vector<float>, std::vector<long long>> histogram) {
  histogram_ = std::move(histogram);
  if (histogram_.first.empty()) {
    view()->clear();
    setEnabled(false);
    return;
  }
  setEnabled(true);
  const float first = histogram_.first.front();
  const float last = histogram_.first.back();
  // A fixed range holds back only these two edges. With 0 to 10 fixed, a histogram from 2 to 12
  // still puts a free low line on 2.
  if (!fixHistogramRange_) {
    lowEdge_ = first;
    highEdge_ = last;
  }
  if (!lockMin) lowLine_ = first;
  if (!lockMax) highLine_ = last;
  view()->setVerticalLines(lowLine_, highLine_);
  // Goes out once per non-empty histogram, even if neither line moved. A directly connected slot
  // runs before the fields, the total and the cumulated counts below are renewed.
  emit onContrastChanged(lowLine_, highLine_);

  lowValueSpinBox()->setValue(lowLine_, false);
  highValueSpinBox()->setValue(highLine_, false);
  setSingleSteps((highLine_ - lowLine_) / 100, false);

  const auto& counts = histogram_.second;
  totalPopulation_ = std::accumulate(counts.begin(), counts.end(), 0.0,
                                     [](double sum, long long count) { return sum + static_cast<double>(count); });
  cumulatedHistogram_ = cumulated(histogram_);
  view()->setHistogram(showCumulated_ ? cumulatedHistogram_ : histogram_);
  refreshSpinBoxes();
}

void HistogramWidget::clear() {
  histogram_ = {};
  cumulatedHistogram_ = {};
  totalPopulation_ = 0.0;
  // The user's locks and fixed range outlast the image: a set-up invalid for
  // a moment, or an image deleted, must not lose them for the next image.
  if (!fixHistogramRange_) lowEdge_ = highEdge_ = 0.0f;
  if (!lockMin) lowLine_ = 0.0f;
  if (!lockMax) highLine_ = 0.0f;
  view()->clear();
  // Written directly, since refreshSpinBoxes returns at once while the histogram is empty.
  lowValueSpinBox()->setValue(lowLine_, false);
  highValueSpinBox()->setValue(highLine_, false);
  setEnabled(false);
}

void HistogramWidget::setContrastLines(double low, double high) {
  lowLine_ = static_cast<float>(low);
  highLine_ = static_cast<float>(high);
  view()->setVerticalLines(lowLine_, highLine_);
  refreshSpinBoxes();
}

// Applies even while the range is fixed, as fixing guards only against arriving histograms. With
// the high line locked at 10, edges -2 and 20 give lines -2 and 10 and a step of 0.12.
void HistogramWidget::setHistogramEdges(double lowEdge, double highEdge) {
  lowEdge_ = static_cast<float>(lowEdge);
  highEdge_ = static_cast<float>(highEdge);
  if (!lockMin) lowLine_ = lowEdge_;
  if (!lockMax) highLine_ = highEdge_;
  setSingleSteps((highLine_ - lowLine_) / 100, true);
  // Sent last, so that a slot answering directly through setHistogram finds the new range and
  // lines in place.
  emit generateHistogram(kRequestedBins, lowEdge_, highEdge_);
}

// Without a histogram the fields keep their last values, even when the lines move.
void HistogramWidget::refreshSpinBoxes() {
  if (histogram_.first.empty()) return;
  lowValueSpinBox()->setValue(lowLine_, false);
  highValueSpinBox()->setValue(highLine_, false);
}

void HistogramWidget::setSingleSteps(double step, bool emitSignals) {
  lowValueSpinBox()->setSingleStep(step, emitSignals);
  highValueSpinBox()->setSingleStep(step, emitSignals);
}

void HistogramWidget::applyLines() {
  view()->setVerticalLines(lowLine_, highLine_);
  emit onContrastChanged(lowLine_, highLine_);
}

void HistogramWidget::onLowValueChanged(double value) {
  // A value beyond the other line puts this line onto it; the field then
  // shows the line applied (written back silently: its rounded text may lie
  // beyond the other line again).
  const bool beyond = value > highLine_;
  // Copies the other line's float instead of converting the typed value, so the two lines are then
  // exactly equal. With the high line at 7.25, typing 20 gives 7.25.
  lowLine_ = beyond ? highLine_ : static_cast<float>(value);
  if (beyond) lowValueSpinBox()->setValue(lowLine_, false);
  applyLines();
}

// Mirror of onLowValueChanged: with the low line at 1.5, typing -3 puts the high line on 1.5.
void HistogramWidget::onHighValueChanged(double value) {
  const bool beyond = value < lowLine_;
  highLine_ = beyond ? lowLine_ : static_cast<float>(value);
  if (beyond) highValueSpinBox()->setValue(highLine_, false);
  applyLines();
}

void HistogramWidget::onVerticalLinesMoved(double low, double high) {
  if (histogram_.first.empty()) return;
  // The view keeps its stored lines until it is told them: a drag moves its
  // items only.
  lowLine_ = static_cast<float>(low);
  highLine_ = static_cast<float>(high);
  refreshSpinBoxes();
  emit onContrastChanged(lowLine_, highLine_);
}

// Leaves the lines where they are; the next histogram moves them.
void HistogramWidget::releaseLocks() {
  fixHistogramRange_ = false;
  lockMin = false;
  lockMax = false;
  // The flags are cleared directly above because toggled, which also resets the icon, fires only
  // when a button was checked.
  lockMinButton->setChecked(false);
  lockMaxButton->setChecked(false);
}

void HistogramWidget::onLockMinToggled(bool checked) {
  lockMin = checked;
  lockMinButton->setIcon(QIcon(checked ? kLockIcon : kUnlockIcon));
}

void HistogramWidget::onLockMaxToggled(bool checked) {
  lockMax = checked;
  lockMaxButton->setIcon(QIcon(checked ? kLockIcon : kUnlockIcon));
}

void HistogramWidget::updateToolTip(double x) {
  if (!histogramdrawing::isDrawable(histogram_)) return;
  const auto& [edges, counts] = histogram_;
  const std::size_t bins = counts.size();
  // The bin is found by equal steps across the range, not by searching the edges. For 0 to 1 in
  // ten bins, x = 0.95 gives a quotient near 9.5 and so bin 9.
  const float binWidth = (highEdge_ - lowEdge_) / static_cast<float>(bins);
  // Kept a double until it is known to lie in [0, N - 1]: a zero-width range
  // gives an infinite or undefined quotient.
  double index = std::trunc((x - lowEdge_) / binWidth);
  // Written as a negated comparison so that NaN, for which every ordering test is false, also
  // becomes bin 0. Casting NaN to an integer would be undefined.
  if (!(index > 0.0)) index = 0.0;
  if (index > static_cast<double>(bins - 1)) index = static_cast<double>(bins - 1);
  const auto bin = static_cast<std::size_t>(index);

  using statusfields::figureNumber;
  // Each arg call fills the lowest-numbered placeholder left, so the calls must keep the order %1
  // to %7.
  const QString text = tr("<u><b>Current bin: </b></u>Population: </i> %1<br><i>Cumulative population: </i> %2<br>"
                          "<i>Edges: </i> [%3, %4[<br><br><u><b>Global histogram: </b></u><br>Population: %5<br>"
                          "Edges: [%6, %7[")
                           .arg(figureNumber(static_cast<double>(counts[bin])))
                           .arg(figureNumber(static_cast<double>(cumulatedHistogram_.second.at(bin))))
                           .arg(figureNumber(static_cast<double>(edges[bin])))
                           .arg(figureNumber(static_cast<double>(edges[bin + 1])))
                           .arg(figureNumber(static_cast<double>(totalPopulation_)))
                           .arg(figureNumber(static_cast<double>(lowEdge_)))
                           .arg(figureNumber(static_cast<double>(highEdge_)));
  view()->setToolTip(text);
}

// Built anew for each opening and deleted on closing, so ticks, text and icon are read from the
// current state.
QMenu* HistogramWidget::createContextMenu() {
  auto* menu = new QMenu(tr("Histogram settings"), this);
  menu->setAttribute(Qt::WA_DeleteOnClose);

  QAction* fixRange = menu->addAction(tr("Fix histogram range"));
  fixRange->setCheckable(true);
  fixRange->setChecked(fixHistogramRange_);
  // Listens to triggered, not toggled: the setChecked above does not emit it. Unticking leaves the
  // range alone until the next histogram.
  connect(fixRange, &QAction::triggered, this, [this](bool checked) { fixHistogramRange_ = checked; });

  QAction* cumulation = menu->addAction(QIcon(showCumulated_ ? kCumulatedIcon : kPlainIcon),
                                        showCumulated_ ? tr("Show uncumulated histogram")
                                                       : tr("Show cumulated histogram"));
  cumulation->setCheckable(true);
  cumulation->setChecked(showCumulated_);
  connect(cumulation, &QAction::triggered, this, &HistogramWidget::showCumulated);
  return menu;
}

void HistogramWidget::ShowContextMenu(QPoint pos) { createContextMenu()->popup(mapToGlobal(pos)); }

// Changes the drawing only; lines, range and total stay, and the tooltip goes on reading both
// histograms.
void HistogramWidget::showCumulated(bool on) {
  showCumulated_ = on;
  view()->setHistogram(on ? cumulatedHistogram_ : histogram_);
}

void HistogramWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    // Resets the form's texts only. The menu needs nothing, as it is translated when it is built.
    ui_->retranslateUi(this);
    return;
  }
  QWidget::changeEvent(event);
}
