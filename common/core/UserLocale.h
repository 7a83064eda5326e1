#pragma once
// The user's locale, whatever the environment names. A locale variable naming
// a locale this machine lacks (LANG=en_US.UTF-8 forwarded over ssh,
// LC_NUMERIC=de_DE.UTF-8) makes the C++ library refuse the environment's
// locale: Boost.Filesystem builds its path locale from it on first use and
// throws, and so does every path conversion and TIFF write after it. The C
// library (and Qt through it) falls back to the classic locale "C" by itself.

#include <string>

namespace kvr {

// Once per process: when a locale variable names a locale the machine lacks,
// Boost.Filesystem's path locale is made in the classic locale, with those
// variables set to "C" for that moment only; the environment is then given
// back as it was, so that Qt still takes the user's language from it and the
// programs started from here see what the user set. Returns, on the first
// call only, one warning naming every such variable with its value; empty
// otherwise. Call it first in main, before any thread exists: it changes the
// environment for a moment.
std::string fallBackFromMissingLocales();

// The user's locale (Boost.Locale) becomes the global locale of the standard
// library, of Boost.Filesystem's path conversions and of std::cout, after
// fallBackFromMissingLocales (whose warning is logged when the program did
// not call it itself). Installing a global locale is not safe against its
// concurrent readers: call it at the start, before other threads.
void applyUserLocale();

// applyUserLocale once per process, for the code that needs the user's locale
// and may run on several threads at once (the TIFF writers).
void installUserLocale();

}  // namespace kvr
