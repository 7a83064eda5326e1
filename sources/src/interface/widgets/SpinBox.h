#pragma once
// The numeric field of every editor. It holds its value in the base unit of
// the quantity (metres, electron-volts, seconds...) and shows it in one of
// nine formats (spinbox::DisplayMode), with an SI prefix and a unit where
// asked. The value it stores is always the value of the text it shows, so the
// editors write to the project exactly what the user sees.

#include <QDoubleSpinBox>
#include <QList>
#include <QString>

#include <optional>

#include "interface/widgets/SpinBoxText.h"

class SpinBox : public QDoubleSpinBox {
  Q_OBJECT

public:
  explicit SpinBox(QWidget* parent = nullptr, int displayMode = 0);

  // With emitSignals false every signal of the widget is blocked during the
  // change; a rejected value still blinks and shows its message.
  void setValue(double value, bool emitSignals = true);
  // A value the project stores, as an editor page shows it, without a
  // signal. One inside the range is set as setValue sets it. One outside it
  // (a project written elsewhere, a bound moved since) is held as it is,
  // never clamped: the field is marked (its property "outsideRange" true),
  // its tooltip says which value lies outside which range (outsideNote), and
  // the toolkit's range widens to hold it while the accepted range stays the
  // field's. It goes once the user types or steps a value, which must lie
  // inside, or a stored value inside is shown. From the first call on, a new
  // bound beyond the value holds it too, where it would clamp it.
  void showStored(double value);
  bool holdsOutsideValue() const { return held_.has_value(); }
  // "Start angle 400 ° lies outside 0 ° to 360 ° ..." for a held value (the
  // field named by its label where it has one); empty when none is held.
  QString outsideNote() const;
  // The range a typed or stepped value must lie in: the toolkit's own, but
  // while a value outside it is held.
  double acceptedMinimum() const;
  double acceptedMaximum() const;
  void setMinimum(double minimum, bool emitSignals = true);
  void setMaximum(double maximum, bool emitSignals = true);
  void setSingleStep(double step, bool emitSignals = true);
  // Bounds the value must stay short of: the field holds only values above
  // (below) `excluded`, and a refusal at or beyond it says so ("must be
  // smaller than 30 cm"). The toolkit bound becomes the nearest value it
  // holds; setMinimum or setMaximum later ends the exclusion.
  void setMinimumAbove(double excluded, bool emitSignals = true);
  void setMaximumBelow(double excluded, bool emitSignals = true);

  // Modes 5 to 8 also set the single step to 1, modes 6 and 8 the minimum to 0.
  void setDisplayMode(int mode);
  int displayMode() const { return displayMode_; }
  // Digits shown: the budget of integer and fraction characters becomes digits + 3 (3 for 0 or less).
  void setPrecision(int digits);
  int digitBudget() const { return digitBudget_; }
  // The shown text takes the unit at its next formatting.
  void setUnit(const QString& unit);
  QString unit() const { return unit_; }
  // Shows every digit of the value, however many (see spinbox::NumberField).
  void setExact(bool exact);
  bool isExact() const { return exact_; }
  // How the field shows and reads its numbers, as cells and dialogs do too.
  spinbox::NumberField numberField() const;

  void setAllowedValues(const QList<double>& values, double minimum, double maximum);
  bool isAllowedValue(double value) const;
  void setScientific(bool scientific);
  bool isScientific() const;
  // True when the text would be rejected (its message is still shown).
  bool hasInvalidText(const QString& text) const;
  void setBlinkOnError(bool blink);

  QString textFromValue(double value) const override;
  double valueFromText(const QString& text) const override;
  // Any text may be typed; it is checked when editing ends.
  QValidator::State validate(QString& text, int& pos) const override;
  void stepBy(int steps) override;
  QSize sizeHint() const override;

  // Width of the widest typical text in the application font, times the
  // screen scale; height of the font plus room for the frame.
  QSize computeMinimumSize() const;
  void updateMinimumSize();
  // Rejections with a message go out through showErrorTooltip.
  bool parseText(const QString& text, double& value) const;

signals:
  void doBlink(int Nblinks, bool status);
  void s_suffixChanged(QString newSuffix);
  void showErrorTooltip(QString text);

public slots:
  // Selects the number, without prefix and unit.
  void selectNumber();
  void suffixChanged(QString newSuffix);

protected:
  void focusInEvent(QFocusEvent* event) override;
  bool event(QEvent* event) override;

private:
  void blink(int steps, bool red);
  void showError(const QString& message);
  // The text read; a rejection shows its message, and blinks when asked.
  spinbox::ParsedText readText(const QString& text, bool blink) const;
  void noteBaseUnitReading(const QString& text, double settled) const;
  // Blinks and shows why a value set from outside lies beyond the bounds.
  void rejectValue(const QString& text, double value) const;
  double settle(double parsed) const;
  double holdableBound(double bound);
  QString shownText(double value) const;
  void selectNumberSoon() const;
  // Holds `value` outside the accepted range [minimum, maximum].
  void hold(double value, double minimum, double maximum);
  // The accepted range is the toolkit's again, the mark and its tooltip go;
  // the value lies inside.
  void release();
  // After an accepted bound moved while a value is held: still held, or released.
  void followHeldBounds();

  int displayMode_;
  int digitBudget_ = 5;
  QString unit_;
  bool blinkOnError_ = true;
  mutable QString suffix_;
  QList<double> allowedValues_;
  double authorisedMinimum_;
  double authorisedMaximum_;
  // The sheet the field has outside a blink, and the one the blink last set.
  QString ownStyleSheet_;
  std::optional<QString> blinkSheet_;
  bool exact_ = false;
  // An excluded bound and the toolkit bound it was set with: it holds while
  // the toolkit bound is still that one.
  struct Exclusion {
    double excluded;
    double bound;
  };
  std::optional<Exclusion> minimumExclusion_;
  std::optional<Exclusion> maximumExclusion_;
  // The accepted range while a stored value outside it is held.
  struct Held {
    double minimum;
    double maximum;
  };
  std::optional<Held> held_;
  bool showsStored_ = false;
  // The tooltip the field had before it held a value.
  QString ownToolTip_;
};
