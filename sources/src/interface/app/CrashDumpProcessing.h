#pragma once
// Turns the crash dumps left by earlier runs into readable stack traces in
// those runs' log files.

#include <boost/filesystem/path.hpp>

// For each "<stem>.dump" in the logs folder but this run's: a dump still
// locked by a live run is reported as in use and kept. Any other is renamed
// "<stem>.tmp" and read; a dump with addresses gets its trace, named through
// "<stem>.maps", appended to "<stem>.log" (or logged here at warning when that
// log is gone). An empty dump recorded no crash: its run ended without its
// exit clean-up and without a dump (killed, or a crash the handler could not
// take); its log gets an error line saying so. Dump and module map are deleted
// afterwards.
void processPreviousCrashDumps(const boost::filesystem::path& logsFolder);
