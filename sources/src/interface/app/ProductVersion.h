#pragma once
// Product version numbers as the installer's maintenance tool writes them:
// "major.minor.patch", three unsigned decimal numbers.

#include <cstdint>
#include <string>
#include <tuple>

struct ProductVersion {
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;

  // Numbers compare, not texts: 1.10.0 is newer than 1.4.12.
  bool operator<(const ProductVersion& other) const {
    return std::tie(major, minor, patch) < std::tie(other.major, other.minor, other.patch);
  }
  bool operator==(const ProductVersion& other) const {
    return std::tie(major, minor, patch) == std::tie(other.major, other.minor, other.patch);
  }
  // "1.4.12"
  std::string text() const;
};

// Reads "major.minor.patch". The text splits at its first two dots, so
// "1.5.0.2" gives the patch text "0.2", which is refused. Returns 0 on
// success, otherwise the fault: 1 no dot, 2 no second dot, 3, 4 or 5 the
// major, minor or patch text is not a number. A number is decimal digits only:
// a sign would let "-3" wrap round to 2^64 - 3.
int parseProductVersion(const std::string& text, ProductVersion& version);

// The version of this program, from the application constants.
ProductVersion currentProductVersion();
