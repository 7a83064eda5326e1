#include "interface/viewers/scene3d/PositiveDoubleValidator.h"

#include "interface/widgets/SpinBoxText.h"

PositiveDoubleValidator::PositiveDoubleValidator(QObject* parent, double maximum)
    : QValidator(parent), maximum_(maximum) {}

QValidator::State PositiveDoubleValidator::validate(QString& input, int& /*position*/) const {
  if (input.isEmpty()) return Intermediate;
  // Read as every numeric field reads typed text ("nan" and "inf" are no numbers there).
  const spinbox::ParsedText read = spinbox::readText(input, spinbox::NumberField{});
  if (!read.accepted) return Invalid;
  const double value = read.value;
  if (value < 0.0) return Invalid;
  if (value == 0.0) return Intermediate;
  if (value > maximum_) return Invalid;
  return Acceptable;
}
