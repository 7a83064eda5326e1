#include "interface/viewers/scene3d/PositiveDoubleValidator.h"

#include <QRegularExpression>

#include <cmath>

#include "interface/widgets/SpinBoxText.h"

PositiveDoubleValidator::PositiveDoubleValidator(QObject* parent, SizeRange range) : QValidator(parent), range_(range) {}

std::optional<double> PositiveDoubleValidator::numberOf(const QString& text) {
  // Read as every numeric field reads typed text, but whole: no prefix.
  spinbox::NumberField plain;
  plain.prefixes = false;
  const spinbox::ParsedText read = spinbox::readText(text, plain);
  if (!read.accepted || !std::isfinite(read.value) || read.value < 0.0) return std::nullopt;
  return read.value;
}

QValidator::State PositiveDoubleValidator::validate(QString& input, int& /*position*/) const {
  if (const std::optional<double> value = numberOf(input)) return range_.holds(*value) ? Acceptable : Intermediate;
  // The beginning of a number, or one too large for a double: OK says why it is no size.
  static const QRegularExpression begun("^\\s*\\d*\\.?\\d*([eE][+-]?\\d*)?\\s*$");
  return begun.match(input).hasMatch() ? Intermediate : Invalid;
}
