#pragma once
// The desktop program's log sinks: one log file per run in the logs folder,
// rotated by size and collected in that same folder, and an optional bare copy
// of the messages on standard output.
//
// File line: "%Y-%m-%d %H:%M:%S: <severity> message" in local time. This is not
// the bracketed console format of kvr::log: the log viewer and the log sending
// dialog look for "<error>" and "<warning>".

#include "common/core/Log.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <string>

struct LogFileLimits {
  std::uintmax_t rotationSize = 104857600;  // a file is rotated before it reaches this size
  std::uintmax_t maxTotalSize = 104857600;  // of the collected files together
  std::uintmax_t minFreeSpace = 104857600;  // kept free on the drive
};

// Sets the level through kvr::log::setLevel (so the capture sink and the level
// accessor follow it) and adds the sinks to Boost.Log's core. The first log
// file is "<firstStem>.log" (a fresh stem of the current time when empty);
// later files are named by the time of their rotation, "%Y-%m-%d_%H-%M-%S.log",
// with "_2", "_3"... when that stem is taken. The collector deletes the oldest
// collected files, earlier runs' included, until the limits hold. Files are
// opened for appending, so a name clash can never truncate another run's log.
void addLogSinks(const boost::filesystem::path& logsFolder, bool console, kvr::log::Severity level,
                 const std::string& firstStem = std::string(), const LogFileLimits& limits = LogFileLimits());

// The three start-up records, at info.
void logStartupBanner(const std::string& application, const std::string& version);

// The log file this process is writing now; empty before its first record and
// without a file sink. After a rotation it is no longer the file named like
// the run's dump. Not to be called while a record is being formatted.
boost::filesystem::path currentLogFile();
