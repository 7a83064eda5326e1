/*
 * Forms a run's time stamp and counts suffixes upward until a stem is free on disk and claimed.
 */
#include "RunFiles.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <stdexcept>

namespace fs = boost::filesystem;

namespace applog {

std::string runStamp(std::time_t when) {
  std::tm local{};
  if (!localtime_r(&when, &local)) throw std::runtime_error("could not convert calendar time to local time");
  char text[64];
  if (std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &local) == 0)
    throw std::runtime_error("could not convert calendar time to local time");
  return text;
}

std::string runStamp() { return runStamp(std::time(nullptr)); }

std::string stemName(const std::string& stamp, unsigned suffix) {
  return suffix <= 1 ? stamp : stamp + "_" + std::to_string(suffix);
}

unsigned pickStemSuffix(const fs::path& folder, const std::string& stamp, unsigned first,
                        const std::function<bool(const std::string&)>& claim) {
  // A first of 0 counts as 1, since stemName gives the bare stamp for both.
  for (unsigned suffix = std::max(first, 1u);; ++suffix) {
    const std::string stem = stemName(stamp, suffix);
    boost::system::error_code ec;
    // With an error code, a failed lookup reads as "not there" instead of throwing, so claim has
    // the last word.
    if (fs::exists(folder / (stem + ".log"), ec) || fs::exists(folder / (stem + ".dump"), ec)) continue;
    if (claim(stem)) return suffix;
  }
}

}  // namespace applog
