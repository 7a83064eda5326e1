#pragma once
// The desktop program's command line: --console, --loggerSeverityLevel NAME
// and --projectFilePath PATH, declared under "Allowed options". No positional
// argument is declared, so a bare word is ignored.

#include "common/core/Log.h"

#include <boost/program_options/options_description.hpp>

#include <string>

struct StartupOptions {
  bool console = false;
  kvr::log::Severity level = kvr::log::Severity::info;
  std::string projectFilePath;  // empty: no project is opened at start
};

boost::program_options::options_description startupOptionsDescription();

// Throws boost::program_options::error for an unknown option or a missing
// value. A severity name the logging library does not know leaves info.
StartupOptions parseStartupOptions(int argc, const char* const argv[]);
