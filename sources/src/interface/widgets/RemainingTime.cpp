/*
 * Words a number of seconds as translated text. durationText takes off the whole hours, then the
 * whole minutes, and shows what is left as seconds; remainingTimeText puts that into its sentence.
 * The literals are marked for lupdate where they stand and looked up at run time by translated, so
 * the context "RemainingTime" must be the same in both places.
 */
#include "interface/widgets/RemainingTime.h"

#include <QCoreApplication>

#include <cmath>

namespace {

QString translated(const char* text) { return QCoreApplication::translate("RemainingTime", text); }

// One unit's count with the singular or the plural word.
QString count(long long n, const char* one, const char* many) {
  return (n == 1 ? translated(one) : translated(many)).arg(n);
}

}  // namespace

QString remainingTimeText(double seconds, int decimals) {
  return translated(QT_TRANSLATE_NOOP("RemainingTime", "Time remaining: %1")).arg(durationText(seconds, decimals));
}

QString durationText(double seconds, int decimals) {
  QStringList parts;
  double left = seconds;
  // The comparison is strict: exactly 3600 seconds has no hours and reads "60 minutes 0.0 seconds"
  // with one decimal.
  const bool withHours = left > 3600.0;
  if (withHours) {
    const double hours = std::trunc(left / 3600.0);
    parts << count(static_cast<long long>(hours), QT_TRANSLATE_NOOP("RemainingTime", "%1 hour"),
                   QT_TRANSLATE_NOOP("RemainingTime", "%1 hours"));
    left -= hours * 3600.0;
  }
  if (left > 60.0 || withHours) {
    const double minutes = std::trunc(left / 60.0);
    parts << count(static_cast<long long>(minutes), QT_TRANSLATE_NOOP("RemainingTime", "%1 minute"),
                   QT_TRANSLATE_NOOP("RemainingTime", "%1 minutes"));
    left -= minutes * 60.0;
  }
  const QString shown = QString::number(left, 'f', decimals);
  // The shown text picks the word, not the number: 1.0 reads "1 second" without decimals but "1.0
  // seconds" with one.
  parts << (shown == "1" ? translated(QT_TRANSLATE_NOOP("RemainingTime", "%1 second"))
                         : translated(QT_TRANSLATE_NOOP("RemainingTime", "%1 seconds")))
               .arg(shown);
  return parts.join(' ');
}
