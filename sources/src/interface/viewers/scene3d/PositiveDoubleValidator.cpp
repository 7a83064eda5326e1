#include "interface/viewers/scene3d/PositiveDoubleValidator.h"

#include <cmath>

PositiveDoubleValidator::PositiveDoubleValidator(QObject* parent, double maximum)
    : QValidator(parent), maximum_(maximum) {}

QValidator::State PositiveDoubleValidator::validate(QString& input, int& /*position*/) const {
  if (input.isEmpty()) return Intermediate;
  bool ok = false;
  const double value = input.toDouble(&ok);
  // toDouble reads "nan", which passes no comparison and would slip through
  // the tests below as a line width.
  if (!ok || std::isnan(value)) return Invalid;
  if (value < 0.0) return Invalid;
  if (value == 0.0) return Intermediate;
  if (value > maximum_) return Invalid;
  return Acceptable;
}
