#pragma once
// Start-up of the desktop program's logging. The console program does not use
// it: it writes no log file.

#include "AppDataDirectory.h"
#include "CrashDump.h"
#include "CrashDumpProcessing.h"
#include "LogSinks.h"

#include <string>

// Called once on the main thread, after the command line is parsed and before
// the application object exists. In this order: creates "<app data>/logs"
// (a failure goes to standard error and start-up goes on); takes the local
// time (std::runtime_error "could not convert calendar time to local time"
// without one) as the run stamp; claims the run's stem and opens its crash
// dump; installs the crash handler; adds the log sinks; writes the banner;
// processes the dumps of earlier runs.
void initLogging(bool console, kvr::log::Severity level, const std::string& organisation,
                 const std::string& application, const std::string& version,
                 const LogFileLimits& limits = LogFileLimits());
