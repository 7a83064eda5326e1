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
#include <utility>
#include <vector>

namespace kvr {

namespace {

struct Category {
  int mask;
  const char* variable;
};

// Every category of the C library: one that names a missing locale is enough
// for the C++ library to refuse the whole environment.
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

// The variables naming missing locales, with their values, each set to "C"
// (a variable replaced may govern the categories checked after it).
std::vector<std::pair<std::string, std::string>> replaceMissingLocales() {
  std::vector<std::pair<std::string, std::string>> replaced;
  for (const Category& category : kCategories) {
    const char* variable = governing(category);
    if (!variable || isInstalled(category.mask, valueOf(variable))) continue;
    replaced.emplace_back(variable, valueOf(variable));
    ::setenv(variable, "C", 1);
  }
  return replaced;
}

void install(const std::locale& locale) {
  std::locale::global(locale);
  boost::filesystem::path::imbue(locale);
  std::cout.imbue(locale);
}

}  // namespace

std::string fallBackFromMissingLocales() {
  static std::mutex mutex;
  static bool done = false;
  const std::lock_guard<std::mutex> lock(mutex);
  if (done) return std::string();
  done = true;
  const auto replaced = replaceMissingLocales();
  if (replaced.empty()) return std::string();
  // Made now, in the classic locale, it is never made again from the environment.
  boost::filesystem::path::codecvt();
  std::string named;
  for (const auto& [variable, value] : replaced) {
    ::setenv(variable.c_str(), value.c_str(), 1);
    named += (named.empty() ? "" : ", ") + variable + "=" + value;
  }
  return "Locale not installed on this machine, the classic locale \"C\" is used in its place: " + named;
}

void applyUserLocale() {
  const std::string fallback = fallBackFromMissingLocales();
  if (!fallback.empty()) KVR_LOG(warning) << fallback;
  try {
    install(boost::locale::generator()(""));
  } catch (const std::exception& e) {
    // The library's text names its own functions: the developer's alone.
    KVR_LOG(warning) << "The user's locale cannot be used: the classic locale \"C\" is used";
    KVR_LOG(debug) << "boost::locale::generator: " << e.what();
    install(std::locale::classic());
  }
}

void installUserLocale() {
  static std::once_flag once;
  std::call_once(once, applyUserLocale);
}

}  // namespace kvr
