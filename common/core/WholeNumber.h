#pragma once
// Numbers read from files whatever the process locale: a GUI locale with a
// decimal comma must not change what a file says.

#include <charconv>
#include <string_view>
#include <system_error>

// The whole word as one T, a leading '+' allowed: std::errc() when read,
// std::errc::result_out_of_range when the number lies beyond T's range,
// std::errc::invalid_argument when the word is not one number.
template <class T>
std::errc parseWholeNumber(std::string_view word, T& value) {
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  const char* end = word.data() + word.size();
  const std::from_chars_result result = std::from_chars(word.data(), end, value);
  return result.ptr == end ? result.ec : std::errc::invalid_argument;
}
