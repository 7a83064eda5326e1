#pragma once
// The remaining time of a run as its progress line shows it:
// "Time remaining: 1 hour 2 minutes 5.5 seconds". Hours appear beyond an
// hour, minutes beyond a minute (and with the hours); the seconds always, with
// `decimals` digits after the point.

#include <QString>

QString remainingTimeText(double seconds, int decimals);
// The duration alone, as remainingTimeText words it: "1 hour 2 minutes 5.5 seconds".
QString durationText(double seconds, int decimals);
