#include "DurationText.h"

#include <cstdio>

#include <array>
#include <cstdint>
#include <sstream>

namespace {

struct Unit {
  double size;
  const char* suffix;
};

// Splits `value` over the units, largest first, then writes what remains with
// `lastSuffix`; a unit is written once it or a larger one is non-zero.
template <size_t N>
std::string splitDuration(double value, const std::array<Unit, N>& units, const char* lastSuffix) {
  std::ostringstream text;
  bool started = false;
  for (const Unit& unit : units) {
    const auto count = static_cast<std::int64_t>(value / unit.size);
    value -= static_cast<double>(count) * unit.size;
    started = started || count != 0;
    if (started) text << count << unit.suffix;
  }
  text << static_cast<std::int64_t>(value) << lastSuffix;
  return text.str();
}

}  // namespace

std::string durationToString(double milliseconds) {
  static const std::array<Unit, 4> units{
      {{8.64e7, " d "}, {3600000.0, " h "}, {60000.0, " m "}, {1000.0, " s "}}};
  return splitDuration(milliseconds, units, " ms");
}

std::string secondsToString(int seconds) {
  static const std::array<Unit, 3> units{{{86400.0, "d "}, {3600.0, "h "}, {60.0, "m "}}};
  return splitDuration(double(seconds), units, "s");
}

std::string sixDecimals(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", double(value));
  return text;
}
