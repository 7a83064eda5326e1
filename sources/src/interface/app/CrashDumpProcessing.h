#pragma once
// Turns the crash dumps left by earlier runs into readable stack traces in
// those runs' log files.

#include <boost/filesystem/path.hpp>

// For each "<stem>.dump" in the logs folder but this run's: a dump still
// locked by a live run is reported as in use and kept. Any other is renamed
// "<stem>.tmp" and read; a dump with addresses gets its trace, named through
// "<stem>.maps", appended to "<stem>.log" (or logged here at warning when that
// log is gone). An empty dump (a killed run) recorded no crash: it is deleted
// without a word in its log. Dump and module map are deleted afterwards.
void processPreviousCrashDumps(const boost::filesystem::path& logsFolder);
