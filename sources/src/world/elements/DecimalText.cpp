/*
 * Converts text with std::from_chars, which ignores the process locale but accepts neither leading
 * white space nor a plus sign, so both are stepped over first.
 */
#include "DecimalText.h"

#include <cctype>
#include <charconv>
#include <stdexcept>

namespace elements {

double decimalFromText(const std::string& text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin != end && std::isspace(static_cast<unsigned char>(*begin))) ++begin;
  const bool negative = begin != end && *begin == '-';
  if (begin != end && (*begin == '+' || *begin == '-')) ++begin;
  double value = 0;
  // Stops at the first character that cannot continue the number: "2.5Cr" gives 2.5.
  const auto [stop, error] = std::from_chars(begin, end, value);
  if (error == std::errc::invalid_argument) throw std::invalid_argument("invalid stod argument");
  if (error == std::errc::result_out_of_range) throw std::out_of_range("stod argument out of range");
  (void)stop;
  return negative ? -value : value;
}

}  // namespace elements
