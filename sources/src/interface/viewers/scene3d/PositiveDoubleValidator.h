#pragma once
// Lets a field take only a number above zero, keystroke by keystroke: an empty
// text and zero may stand while typing (Intermediate); a negative number, a
// text that is no number, "nan" and anything above the maximum are refused.
// It never changes the text.

#include <QValidator>

#include <limits>

class PositiveDoubleValidator : public QValidator {
  Q_OBJECT

 public:
  explicit PositiveDoubleValidator(QObject* parent = nullptr, double maximum = std::numeric_limits<double>::max());

  State validate(QString& input, int& position) const override;
  double maximum() const { return maximum_; }

 private:
  double maximum_;
};
