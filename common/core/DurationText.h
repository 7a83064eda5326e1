#pragma once
// Durations as short texts for logs and progress lines.

#include <string>

// "1 d 1 h 1 m 1 s 1 ms"; units above the largest non-zero one are left out,
// the milliseconds are always written.
std::string durationToString(double milliseconds);

// "1d 0h 0m 5s"; the same rule, the seconds always written.
std::string secondsToString(int seconds);

// printf's "%f": six decimals, as the reconstruction's settings blocks print values.
std::string sixDecimals(float value);
