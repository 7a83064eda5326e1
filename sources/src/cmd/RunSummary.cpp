/*
 * Builds the closing sentences of a console run as plain strings, printing nothing itself. The
 * three sentence builders share the count, size and duration helpers, so finished and stopped runs
 * word their figures alike. No state is kept between calls.
 */
#include "RunSummary.h"

#include "common/core/NumericUtils.h"
#include "common/core/UserMessage.h"

#include <cmath>
#include <cstdio>

namespace {

// Only exactly 1 takes the singular; 0 takes the plural.
std::string counted(std::int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "(188 images, 42 MB)"
std::string imagesAndBytes(const SeriesCounts& written, std::uint64_t bytes) {
  return "(" + counted(written.images(), "image", "images") + ", " + bytesText(double(bytes)).toStdString() + ")";
}

}  // namespace

std::string seriesCountsText(const SeriesCounts& written) {
  return counted(written.projections, "projection", "projections") + ", " +
         counted(written.references, "reference", "references") + " and " +
         counted(written.darks, "dark", "darks");
}

std::string elapsedText(double seconds) {
  char text[64];
  // The negated test also catches NaN, which `seconds < 0` would let through.
  if (!(seconds >= 0)) seconds = 0;
  // Stops short of 60 because one decimal would round 59.97 to "60.0 s"; it becomes "1 min 0 s"
  // instead.
  if (seconds < 59.95) {
    std::snprintf(text, sizeof text, "%.1f s", seconds);
  } else if (seconds < 3599.5) {
    // Rounded before splitting, so the remainder stays below 60: 119.7 gives 120, then "2 min 0
    // s".
    const long long whole = std::llround(seconds);
    std::snprintf(text, sizeof text, "%lld min %lld s", whole / 60, whole % 60);
  } else {
    // From 3599.5 on, minutes round to at least 60, giving "1 h 00 min".
    const long long minutes = std::llround(seconds / 60);
    std::snprintf(text, sizeof text, "%lld h %02lld min", minutes / 60, minutes % 60);
  }
  return text;
}

std::string runSummary(const SeriesCounts& written, std::uint64_t bytes, const std::string& folder, double seconds) {
  return "Wrote " + seriesCountsText(written) + " " + imagesAndBytes(written, bytes) + " to " + kvr::excerpt(folder) +
         " in " + elapsedText(seconds);
}

std::string stoppedRunText(const SeriesCounts& written, std::uint64_t bytes, const std::string& folder) {
  return "the acquisition into " + kvr::excerpt(folder) + " stopped after " + seriesCountsText(written) + " " +
         imagesAndBytes(written, bytes);
}

std::string spectrumFilesSummary(const std::string& full, const std::string& components, double seconds) {
  return "Wrote the spectrum files " + kvr::excerpt(full) + " and " + kvr::excerpt(components) + " in " +
         elapsedText(seconds);
}
