#include "UserLocale.h"

#include "Log.h"

#include <boost/filesystem/path.hpp>
#include <boost/locale/generator.hpp>

#include <clocale>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <locale>
#include <mutex>

namespace kvr {

namespace {

struct Category {
  int mask;
  const char* variable;
};

// Every category of the C library: Qt sets them all at once, and one that
// fails leaves the whole locale at "C" there while the C++ library throws.
const Category kCategories[] = {
    {LC_CTYPE_MASK, "LC_CTYPE"},       {LC_NUMERIC_MASK, "LC_NUMERIC"},
    {LC_TIME_MASK, "LC_TIME"},         {LC_COLLATE_MASK, "LC_COLLATE"},
    {LC_MONETARY_MASK, "LC_MONETARY"}, {LC_MESSAGES_MASK, "LC_MESSAGES"},
    {LC_PAPER_MASK, "LC_PAPER"},       {LC_NAME_MASK, "LC_NAME"},
    {LC_ADDRESS_MASK, "LC_ADDRESS"},   {LC_TELEPHONE_MASK, "LC_TELEPHONE"},
    {LC_MEASUREMENT_MASK, "LC_MEASUREMENT"}, {LC_IDENTIFICATION_MASK, "LC_IDENTIFICATION"},
};

const char* valueOf(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value ? value : nullptr;
}

// The variable the C library takes the category's locale from.
const char* governing(const Category& category) {
  for (const char* variable : {"LC_ALL", category.variable, "LANG"})
    if (valueOf(variable)) return variable;
  return nullptr;
}

bool isInstalled(int mask, const char* name) {
  const locale_t locale = newlocale(mask, name, locale_t(nullptr));
  if (!locale) return false;
  freelocale(locale);
  return true;
}

void install(const std::locale& locale) {
  std::locale::global(locale);
  boost::filesystem::path::imbue(locale);
  std::cout.imbue(locale);
}

}  // namespace

std::string fallBackFromMissingLocales() {
  std::string replaced;
  for (const Category& category : kCategories) {
    const char* variable = governing(category);
    if (!variable) continue;
    const std::string value = valueOf(variable);
    if (isInstalled(category.mask, value.c_str())) continue;
    replaced += (replaced.empty() ? "" : ", ") + std::string(variable) + "=" + value;
    ::setenv(variable, "C", 1);
  }
  if (replaced.empty()) return replaced;
  return "Locale not installed on this machine, the classic locale \"C\" is used in its place: " + replaced;
}

void installUserLocale() {
  static std::once_flag once;
  std::call_once(once, [] {
    const std::string fallback = fallBackFromMissingLocales();
    if (!fallback.empty()) KVR_LOG(warning) << fallback;
    try {
      install(boost::locale::generator()(""));
    } catch (const std::exception& e) {
      KVR_LOG(warning) << "The user's locale cannot be used (" << e.what() << "): the classic locale \"C\" is used";
      ::setenv("LC_ALL", "C", 1);
      install(std::locale::classic());
    }
  });
}

}  // namespace kvr
