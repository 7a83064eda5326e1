#pragma once
// The user's locale, whatever the environment names. A locale variable naming
// a locale this machine lacks (LANG=en_US.UTF-8 forwarded over ssh,
// LC_NUMERIC=de_DE.UTF-8) makes the C++ library refuse the environment's
// locale, and every later use of it throws: path conversions, TIFF writing.
// Such a variable is set to the classic locale "C" in this process's
// environment, so that every library (and every program started from here)
// sees one locale that exists.

#include <string>

namespace kvr {

// Replaces each locale variable that names a missing locale by "C". Returns
// one warning naming every variable replaced, with its value; empty when
// none was. Call it first in main, before any thread exists: it changes the
// environment, which other threads may be reading.
std::string fallBackFromMissingLocales();

// Once per process: the user's locale (Boost.Locale) becomes the global
// locale of the standard library, of Boost.Filesystem's path conversions and
// of std::cout. Missing locales are replaced first (logged as a warning when
// the program did not do it at its start); should the locale still fail, the
// classic one is installed.
void installUserLocale();

}  // namespace kvr
