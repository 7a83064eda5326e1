#pragma once
// The value fields of the tabs' status bars: disabled, read-only line edits
// whose colour-coded figures show through a read-only background.

#include <QColor>
#include <QLineEdit>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace statusfields {

// Only read-only fields take the background, which is why the fields are.
inline QString readOnlyBackground(const QColor& color) {
  return QStringLiteral("QLineEdit:read-only {background: rgb(%1, %2, %3);}")
      .arg(color.red())
      .arg(color.green())
      .arg(color.blue());
}

// A figure that is no finite number (the noise of a pixel of no counts, the
// mean energy of nothing detected, a pixel of an image holding NaN) reads as a
// dash: "inf %" or "nan keV" tells the user nothing.
inline QString noFigure() { return QString(QChar(0x2013)); }

// The number as QString::number formats it, or the dash.
inline QString figureNumber(double value, char format = 'g', int precision = 6) {
  return std::isfinite(value) ? QString::number(value, format, precision) : noFigure();
}

// The number followed by its unit (which brings its own blank), or the dash alone.
inline QString figureText(double value, char format, int precision, const QString& unit) {
  return std::isfinite(value) ? QString::number(value, format, precision) + unit : noFigure();
}

// The start of a long figure is the part that matters.
inline void showFromStart(QLineEdit* field, const QString& text) {
  field->setText(text);
  field->setCursorPosition(0);
}

// Black or white, whichever stands out more from the background by the WCAG 2
// contrast of relative luminances: at least 4.58 : 1 whatever the background.
inline QColor readableTextColour(const QColor& background) {
  const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  const double luminance = 0.2126 * linear(background.redF()) + 0.7152 * linear(background.greenF()) +
                           0.0722 * linear(background.blueF());
  const double onBlack = (luminance + 0.05) / 0.05;
  const double onWhite = 1.05 / (luminance + 0.05);
  return onBlack >= onWhite ? QColor(Qt::black) : QColor(Qt::white);
}

// A colour-coded figure of a status bar. The field's own style sheet gives
// the background; the text colour that reads on it goes into the bar's sheet
// under the field's name, since a disabled field's text is otherwise the
// theme's grey, which is lost on the light and saturated backgrounds.
inline void showColourCoded(QWidget& bar, QLineEdit* field, const QString& text, const QColor& colour) {
  static const char* const kTextColour = "figureTextColour";
  showFromStart(field, text);
  field->setStyleSheet(readOnlyBackground(colour));
  field->setProperty(kTextColour, readableTextColour(colour));
  QString rules;
  for (const QLineEdit* coded : bar.findChildren<QLineEdit*>()) {
    const QVariant textColour = coded->property(kTextColour);
    if (textColour.isValid())
      rules += QStringLiteral("QLineEdit#%1:read-only {color: %2;}")
                   .arg(coded->objectName(), textColour.value<QColor>().name());
  }
  // A bar not polished yet (not shown so far) would keep the sheet it parsed
  // before and pass the new one on to no child.
  bar.ensurePolished();
  bar.setStyleSheet(rules);
}

}  // namespace statusfields
