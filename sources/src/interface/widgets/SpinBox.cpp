#include "interface/widgets/SpinBox.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QStyle>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <limits>

#include "interface/widgets/ScreenScale.h"

namespace {

constexpr double kLowest = std::numeric_limits<double>::lowest();
constexpr double kHighest = std::numeric_limits<double>::max();
constexpr double kSmallestNormal = std::numeric_limits<double>::min();
// The toolkit rounds its value to this many decimals; with 100 it never cuts ours.
constexpr int kToolkitDecimals = 100;
// The most it takes.
constexpr int kMostDecimals = 323;
constexpr int kRejectionBlinks = 10;
constexpr int kBlinkStepMs = 100;
const char* const kBlinkTimerName = "blinkStep";
constexpr int kTooltipMs = 3000;
// Digits of a value set from outside the range, in its message.
constexpr int kOutsideValueDigits = 10;
constexpr int kSelectDelayMs = 1;
const char* const kRedStyle =
    "SpinBox { background: rgb(125, 18, 20); selection-background-color: rgb(125, 125, 125); }";
// Texts whose widths set the field's width.
constexpr double kWideValue = 642144587.1545217;
constexpr double kWideInteger = 100000;

// The dynamic property that marks a field holding a stored value outside its range.
const char* const kOutsideProperty = "outsideRange";

// A label's text as a name: without its shortcut's '&' and closing colon.
QString nameOf(const QLabel& label) {
  QString text = label.text();
  text.remove(QRegularExpression("&(?!&)"));
  while (text.endsWith(':') || text.endsWith(' ')) text.chop(1);
  return text.trimmed();
}

// The label of `field` within `layout`, however deep it lies: the label of
// its form row, else the nearest label with a text before it in a row of
// fields; empty without one. `found` tells whether the layout holds it.
QString labelIn(const QLayout& layout, const QWidget& field, bool& found) {
  found = false;
  for (int i = 0; i < layout.count(); ++i) {
    QLayoutItem* item = layout.itemAt(i);
    QString inner;
    if (item->widget() == &field) {
      found = true;
    } else if (item->layout()) {
      inner = labelIn(*item->layout(), field, found);
    }
    if (!found) continue;
    if (!inner.isEmpty()) return inner;
    if (const auto* form = qobject_cast<const QFormLayout*>(&layout)) {
      int row = -1;
      QFormLayout::ItemRole role = QFormLayout::LabelRole;
      form->getItemPosition(i, &row, &role);
      QLayoutItem* label = role == QFormLayout::FieldRole ? form->itemAt(row, QFormLayout::LabelRole) : nullptr;
      const auto* shown = label ? qobject_cast<const QLabel*>(label->widget()) : nullptr;
      return shown ? nameOf(*shown) : QString();
    }
    if (qobject_cast<const QBoxLayout*>(&layout))
      for (int before = i - 1; before >= 0; --before)
        if (const auto* shown = qobject_cast<const QLabel*>(layout.itemAt(before)->widget()))
          if (!nameOf(*shown).isEmpty()) return nameOf(*shown);
    return QString();
  }
  return QString();
}

// The name a page gives the field: its buddy label's, else its label in the layout.
QString fieldName(const QWidget& field) {
  const QWidget* parent = field.parentWidget();
  if (!parent) return QString();
  for (const QLabel* label : parent->findChildren<QLabel*>())
    if (label->buddy() == &field) return nameOf(*label);
  bool found = false;
  return parent->layout() ? labelIn(*parent->layout(), field, found) : QString();
}

// Blocks the widget's signals for the life of the guard when asked to.
class SignalsBlocked {
public:
  SignalsBlocked(QObject& object, bool block) : object_(object), was_(object.signalsBlocked()) {
    if (block) object_.blockSignals(true);
  }
  ~SignalsBlocked() { object_.blockSignals(was_); }

private:
  QObject& object_;
  bool was_;
};

}  // namespace

SpinBox::SpinBox(QWidget* parent, int displayMode)
    : QDoubleSpinBox(parent), displayMode_(displayMode), authorisedMinimum_(kLowest), authorisedMaximum_(kHighest) {
  setKeyboardTracking(false);
  QDoubleSpinBox::setRange(kLowest, kHighest);
  setLocale(QLocale(QLocale::English, QLocale::AnyCountry));
  setDecimals(kToolkitDecimals);
  setDisplayMode(displayMode);
  connect(this, &SpinBox::doBlink, this, &SpinBox::blink);
  connect(this, &SpinBox::showErrorTooltip, this, &SpinBox::showError);
  connect(this, &SpinBox::s_suffixChanged, this, &SpinBox::suffixChanged);
  // A value the user typed or stepped lies inside: a held value went.
  connect(this, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this](double value) {
    if (held_ && value >= held_->minimum && value <= held_->maximum) release();
  });
}

void SpinBox::setValue(double value, bool emitSignals) {
  // Checked before the signals are blocked: blink and message travel through them.
  const QString text = textFromValue(value);
  double stored = 0;
  const double low = acceptedMinimum(), high = acceptedMaximum();
  if (value >= low && value <= high) {
    // The bounds hold the value, not its rounded text: under a maximum of
    // 1.234569, 1.23456 shows "1.2346" and is kept as it is.
    const spinbox::ParsedText shown = spinbox::readText(text, numberField());
    stored = shown.accepted ? settle(shown.value) : value;
  } else {
    rejectValue(text, value);
    if (std::isnan(value)) return;
    // A value set from outside the range shows the nearest bound, not the
    // field's previous, unrelated number (a stored one is held: showStored).
    stored = settle(std::clamp(value, low, high));
  }
  {
    SignalsBlocked guard(*this, !emitSignals);
    QDoubleSpinBox::setValue(stored);
  }
  // Inside the accepted range now: a value held before goes.
  release();
}

void SpinBox::showStored(double value) {
  showsStored_ = true;
  const double low = acceptedMinimum(), high = acceptedMaximum();
  if (!std::isfinite(value) || (value >= low && value <= high)) {
    setValue(value, false);
  } else {
    hold(value, low, high);
  }
}

double SpinBox::acceptedMinimum() const { return held_ ? held_->minimum : minimum(); }

double SpinBox::acceptedMaximum() const { return held_ ? held_->maximum : maximum(); }

void SpinBox::hold(double value, double minimum, double maximum) {
  SignalsBlocked guard(*this, true);
  if (!held_) ownToolTip_ = toolTip();
  held_ = Held{minimum, maximum};
  QDoubleSpinBox::setRange(holdableBound(std::min(minimum, value)), holdableBound(std::max(maximum, value)));
  QDoubleSpinBox::setValue(value);
  setToolTip(outsideNote());
  setProperty(kOutsideProperty, true);
  style()->unpolish(this);
  style()->polish(this);
}

void SpinBox::release() {
  if (!held_) return;
  const Held accepted = *held_;
  held_.reset();
  SignalsBlocked guard(*this, true);
  QDoubleSpinBox::setRange(accepted.minimum, accepted.maximum);
  setToolTip(ownToolTip_);
  setProperty(kOutsideProperty, false);
  style()->unpolish(this);
  style()->polish(this);
}

void SpinBox::followHeldBounds() {
  if (value() >= held_->minimum && value() <= held_->maximum)
    release();
  else
    hold(value(), held_->minimum, held_->maximum);
}

QString SpinBox::outsideNote() const {
  if (!held_) return QString();
  const spinbox::NumberField field = numberField();
  const QString shown = spinbox::quantityText(value(), field.look, kOutsideValueDigits);
  const spinbox::Limits& limits = field.limits;
  const bool bounded = limits.minimum != kLowest && limits.maximum != kHighest;
  QString note;
  if (bounded) {
    const auto bound = [&field](double limit) { return spinbox::quantityText(limit, field.look, kOutsideValueDigits); };
    note = QCoreApplication::translate("SpinBox", "%1 lies outside %2 to %3")
               .arg(shown, bound(limits.excludedMinimum.value_or(limits.minimum)),
                    bound(limits.excludedMaximum.value_or(limits.maximum)));
  } else {
    note = spinbox::rangeMessage(shown, value(), limits, field.look);
  }
  const QString name = fieldName(*this);
  if (!name.isEmpty()) note = name + " " + note;
  return note + QCoreApplication::translate("SpinBox", ": the project's value, kept as it is until you change it.");
}

void SpinBox::setMinimum(double minimum, bool emitSignals) {
  if (held_) {
    held_->minimum = minimum;
    held_->maximum = std::max(held_->maximum, minimum);
    return followHeldBounds();
  }
  if (showsStored_ && value() < minimum) return hold(value(), minimum, std::max(maximum(), minimum));
  SignalsBlocked guard(*this, !emitSignals);
  QDoubleSpinBox::setMinimum(minimum);
}

void SpinBox::setMaximum(double maximum, bool emitSignals) {
  if (held_) {
    held_->maximum = maximum;
    held_->minimum = std::min(held_->minimum, maximum);
    return followHeldBounds();
  }
  if (showsStored_ && value() > maximum) return hold(value(), std::min(minimum(), maximum), maximum);
  SignalsBlocked guard(*this, !emitSignals);
  QDoubleSpinBox::setMaximum(maximum);
}

void SpinBox::setSingleStep(double step, bool emitSignals) {
  SignalsBlocked guard(*this, !emitSignals);
  QDoubleSpinBox::setSingleStep(step);
}

// The toolkit rounds its bounds to its decimals: a bound finer than them
// would become another (the smallest normal double a minimum of 0 at 100).
double SpinBox::holdableBound(double bound) {
  // Nor does it hold a bound closer to zero than the smallest normal double.
  if (bound != 0 && std::abs(bound) < kSmallestNormal) bound = std::copysign(kSmallestNormal, bound);
  if (QString::number(bound, 'f', decimals()).toDouble() != bound) setDecimals(kMostDecimals);
  return bound;
}

void SpinBox::setMinimumAbove(double excluded, bool emitSignals) {
  setMinimum(holdableBound(std::nextafter(excluded, kHighest)), emitSignals);
  minimumExclusion_ = Exclusion{excluded, acceptedMinimum()};
}

void SpinBox::setMaximumBelow(double excluded, bool emitSignals) {
  setMaximum(holdableBound(std::nextafter(excluded, kLowest)), emitSignals);
  maximumExclusion_ = Exclusion{excluded, acceptedMaximum()};
}

void SpinBox::setExact(bool exact) { exact_ = exact; }

spinbox::NumberField SpinBox::numberField() const {
  const double low = acceptedMinimum(), high = acceptedMaximum();
  spinbox::Limits limits{low, high, std::nullopt, std::nullopt};
  if (minimumExclusion_ && minimumExclusion_->bound == low) limits.excludedMinimum = minimumExclusion_->excluded;
  if (maximumExclusion_ && maximumExclusion_->bound == high) limits.excludedMaximum = maximumExclusion_->excluded;
  return {{displayMode_, unit_}, digitBudget_, limits, exact_};
}

void SpinBox::setDisplayMode(int mode) {
  if (spinbox::isIntegerMode(mode)) QDoubleSpinBox::setSingleStep(1);
  if (spinbox::isPositiveMode(mode)) QDoubleSpinBox::setMinimum(0);
  displayMode_ = mode;
  updateMinimumSize();
}

void SpinBox::setPrecision(int digits) {
  digitBudget_ = digits <= 0 ? 3 : digits + 3;
  updateMinimumSize();
}

void SpinBox::setUnit(const QString& unit) {
  unit_ = unit;
  updateMinimumSize();
}

void SpinBox::setAllowedValues(const QList<double>& values, double minimum, double maximum) {
  allowedValues_ = values;
  authorisedMinimum_ = minimum;
  authorisedMaximum_ = maximum;
  if (held_) {
    held_ = Held{minimum, maximum};
    return followHeldBounds();
  }
  QDoubleSpinBox::setMinimum(minimum);
  QDoubleSpinBox::setMaximum(maximum);
}

bool SpinBox::isAllowedValue(double value) const {
  return value >= acceptedMinimum() && value <= acceptedMaximum() &&
         (allowedValues_.isEmpty() || allowedValues_.contains(value));
}

void SpinBox::setScientific(bool scientific) {
  displayMode_ = scientific ? spinbox::kScientific : spinbox::kFixed;
  updateMinimumSize();
}

bool SpinBox::isScientific() const { return displayMode_ == spinbox::kScientific; }

bool SpinBox::hasInvalidText(const QString& text) const {
  double value = 0;
  return !parseText(text, value);
}

void SpinBox::setBlinkOnError(bool blink) { blinkOnError_ = blink; }

QString SpinBox::textFromValue(double value) const {
  if (hasFocus()) selectNumberSoon();
  // Kept here too: with the signals blocked the slot would miss the change.
  suffix_ = spinbox::formatNumber(value, displayMode_, digitBudget_).prefix + unit_;
  emit const_cast<SpinBox*>(this)->s_suffixChanged(suffix_);
  return shownText(value);
}

double SpinBox::valueFromText(const QString& text) const {
  // The field's own text, confirmed unchanged, is its value, even where the
  // rounding of the text crosses a bound that the value respects; so is the
  // special text its least value shows (a density of "0" for no material).
  const bool special = value() == minimum() && !specialValueText().isEmpty() && text == specialValueText();
  if (text == shownText(value()) || special) return value();
  const spinbox::ParsedText parsed = readText(text, blinkOnError_);
  if (!parsed.accepted) return value();
  const double settled = settle(parsed.value);
  if (parsed.bare) noteBaseUnitReading(text, settled);
  return settled;
}

// A tooltip says how a number typed alone was read where the user may have
// meant another unit (no blink: nothing was refused).
void SpinBox::noteBaseUnitReading(const QString& text, double settled) const {
  const QString note = spinbox::bareReadingNote(text, value(), settled, numberField());
  if (!note.isEmpty()) const_cast<SpinBox*>(this)->showError(note);
}

QValidator::State SpinBox::validate(QString&, int&) const { return QValidator::Acceptable; }

void SpinBox::stepBy(int steps) {
  // From a held value a step lands inside the accepted range, at the bound
  // nearest the stepped value: an edit of the user's, signalled.
  if (held_)
    QDoubleSpinBox::setValue(std::clamp(value() + steps * singleStep(), held_->minimum, held_->maximum));
  else
    QDoubleSpinBox::stepBy(steps);
  selectNumberSoon();
}

QSize SpinBox::sizeHint() const { return computeMinimumSize(); }

QSize SpinBox::computeMinimumSize() const {
  // The application font, not the widget's: every field of a page lines up.
  const QFontMetrics metrics{QFont()};
  int textWidth = 0;
  if (spinbox::isIntegerMode(displayMode_)) {
    textWidth = metrics.horizontalAdvance(shownText(kWideInteger));
    if (minimum() != kLowest) textWidth = std::max(textWidth, metrics.horizontalAdvance(shownText(minimum())));
    if (maximum() != kHighest) textWidth = std::max(textWidth, metrics.horizontalAdvance(shownText(maximum())));
  } else {
    textWidth = metrics.horizontalAdvance(shownText(kWideValue));
  }
  const int width = static_cast<int>(static_cast<float>(textWidth) * screenScaleFactor());
  const int half = metrics.height() / 2;
  return QSize(width, metrics.height() + std::max(11, half + half % 2));
}

void SpinBox::updateMinimumSize() {
  const QSize size = computeMinimumSize();
  setMinimumWidth(size.width());
  setMinimumHeight(size.height());
  updateGeometry();
}

bool SpinBox::parseText(const QString& text, double& value) const {
  const spinbox::ParsedText parsed = readText(text, false);
  if (parsed.accepted) value = parsed.value;
  return parsed.accepted;
}

spinbox::ParsedText SpinBox::readText(const QString& text, bool blink) const {
  const spinbox::ParsedText parsed = spinbox::readText(text, numberField());
  if (parsed.accepted) return parsed;
  if (!parsed.message.isEmpty()) emit const_cast<SpinBox*>(this)->showErrorTooltip(parsed.message);
  if (blink) emit const_cast<SpinBox*>(this)->doBlink(kRejectionBlinks, true);
  return parsed;
}

void SpinBox::selectNumber() {
  const QString shown = lineEdit()->text();
  const int blank = shown.indexOf(' ');
  if (blank >= 0)
    lineEdit()->setSelection(0, blank);
  else
    lineEdit()->selectAll();
}

void SpinBox::suffixChanged(QString newSuffix) { suffix_ = newSuffix; }

void SpinBox::focusInEvent(QFocusEvent* event) {
  QDoubleSpinBox::focusInEvent(event);
  selectNumberSoon();
}

bool SpinBox::event(QEvent* event) {
  if (event->type() == QEvent::Show) updateMinimumSize();
  // A page that sets its fields' tooltips again (its retranslation at a
  // language switch) sets this field's own: while a value is held the note
  // stays on show, in the new language, and the own one comes back at the release.
  const bool tipSet = event->type() == QEvent::ToolTipChange;
  if (held_ && (tipSet || event->type() == QEvent::LanguageChange)) {
    const QString note = outsideNote();
    if (toolTip() != note) {
      if (tipSet) ownToolTip_ = toolTip();
      setToolTip(note);
    }
  }
  return QDoubleSpinBox::event(event);
}

void SpinBox::blink(int steps, bool red) {
  // Between and after the red phases the field gets its own sheet back (the
  // green Min, a compact table cell); a sheet its owner set meanwhile becomes
  // the own one.
  if (!blinkSheet_ || styleSheet() != *blinkSheet_) ownStyleSheet_ = styleSheet();
  const QString sheet = steps > 0 && red ? QString(kRedStyle) : ownStyleSheet_;
  setStyleSheet(sheet);
  if (steps <= 0) {
    blinkSheet_.reset();
    return;
  }
  blinkSheet_ = sheet;
  // A child of the field: it ends with the field.
  auto* step = new QTimer(this);
  step->setObjectName(kBlinkTimerName);
  step->setSingleShot(true);
  connect(step, &QTimer::timeout, this, [this, step, steps, red] {
    step->deleteLater();
    emit doBlink(steps - 1, !red);
  });
  step->start(kBlinkStepMs);
}

void SpinBox::showError(const QString& message) {
  QToolTip::showText(mapToGlobal(QPoint(0, 0)), message, this, QRect(), kTooltipMs);
}

void SpinBox::rejectValue(const QString& text, double value) const {
  // A value just beyond a bound may round to a text inside it: the message
  // names it with enough of its own digits, in the unit shown.
  const spinbox::NumberField field = numberField();
  const QString message =
      std::isfinite(value)
          ? spinbox::rangeMessage("'" + spinbox::quantityText(value, field.look, kOutsideValueDigits) + "'", value,
                                  field.limits, field.look)
          : spinbox::readText(text, field).message;
  if (!message.isEmpty()) emit const_cast<SpinBox*>(this)->showErrorTooltip(message);
  if (blinkOnError_) emit const_cast<SpinBox*>(this)->doBlink(kRejectionBlinks, true);
}

double SpinBox::settle(double parsed) const { return spinbox::shownValue(parsed, numberField()); }

QString SpinBox::shownText(double value) const { return spinbox::shownText(value, numberField()); }

void SpinBox::selectNumberSoon() const {
  QTimer::singleShot(kSelectDelayMs, const_cast<SpinBox*>(this), &SpinBox::selectNumber);
}
