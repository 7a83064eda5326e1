/*
 * Brings up the run's log file, optional console copy and crash capture in one pass; the log and
 * the crash dump share one stem, which lets a later start match a leftover dump to its log.
 */
#include "Logging.h"

#include "RunFiles.h"

#include "common/core/UserMessage.h"

#include <boost/filesystem/operations.hpp>

#include <iostream>

namespace fs = boost::filesystem;

void initLogging(bool console, kvr::log::Severity level, const std::string& organisation,
                 const std::string& application, const std::string& version, const LogFileLimits& limits) {
  const fs::path logsFolder = getAppDataDirectory(organisation, application) / "logs";
  boost::system::error_code ec;
  if (!fs::is_directory(logsFolder, ec)) {
    fs::create_directories(logsFolder, ec);
    // Written to standard error because no log sink has been added yet.
    if (ec) std::cerr << "Failed to create application data directory " << kvr::quotedPath(logsFolder) << std::endl;
  }
  const std::string stem = applog::openCrashDump(logsFolder, applog::runStamp());
  applog::installCrashHandler();
  addLogSinks(logsFolder, console, level, stem, limits);
  logStartupBanner(application, version);
  processPreviousCrashDumps(logsFolder);
}
