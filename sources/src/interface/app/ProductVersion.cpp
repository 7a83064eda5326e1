/*
 * Converts version texts to three 64-bit numbers and back, and keeps the program's own version
 * ready for comparison. Each part of a text goes through one digit check before conversion. A
 * caller's version changes only when the whole text has been read.
 */
#include "ProductVersion.h"

#include <boost/lexical_cast.hpp>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "common/core/ApplicationConstants.h"

namespace {

bool toNumber(const std::string& text, uint64_t& value) {
  // The test for empty text is needed because all_of holds for an empty range: "1..2" has an empty
  // minor part. The unsigned char parameter keeps isdigit defined for bytes above 127.
  const bool digitsOnly = !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return std::isdigit(c) != 0;
  });
  if (!digitsOnly)
    return false;
  // Too many digits for 64 bits fail here.
  return boost::conversion::try_lexical_convert(text, value);
}

}  // namespace

std::string ProductVersion::text() const {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

int parseProductVersion(const std::string& text, ProductVersion& version) {
  const size_t first = text.find('.');
  if (first == std::string::npos)
    return 1;
  const size_t second = text.find('.', first + 1);
  if (second == std::string::npos)
    return 2;
  ProductVersion read;
  if (!toNumber(text.substr(0, first), read.major))
    return 3;
  // For "1.4.12" the dots are at 1 and 3, so the length is 3 - 1 - 1 = 1 and the minor text is
  // "4".
  if (!toNumber(text.substr(first + 1, second - first - 1), read.minor))
    return 4;
  if (!toNumber(text.substr(second + 1), read.patch))
    return 5;
  version = read;
  return 0;
}

ProductVersion currentProductVersion() {
  // Parsed once, on the first call. If the parse throws, the static stays uninitialised and the
  // next call tries again.
  static const ProductVersion current = [] {
    ProductVersion version;
    if (parseProductVersion(APPLICATION_VERSION, version) != 0)
      throw std::logic_error("The application version " + APPLICATION_VERSION + " is not major.minor.patch");
    return version;
  }();
  return current;
}
