#pragma once
// Lets a field take a size in pixels, keystroke by keystroke: a plain decimal
// number, read whole (no unit and no prefix: "1a" is no number), finite and
// never negative. A text on its way to such a number ("", "1.", "1e") and a
// number outside the range may stand while typing (Intermediate): the
// dialog's OK says what the range is. Letters, signs, "nan" and "inf" are
// refused (Invalid). It never changes the text.

#include <QValidator>

#include <optional>

#include "interface/viewers/scene3d/DrawableSizes.h"

class PositiveDoubleValidator : public QValidator {
  Q_OBJECT

 public:
  PositiveDoubleValidator(QObject* parent, SizeRange range);

  State validate(QString& input, int& position) const override;
  const SizeRange& range() const { return range_; }

  // The number the whole text names, when it is a plain finite decimal number.
  static std::optional<double> numberOf(const QString& text);

 private:
  SizeRange range_;
};
