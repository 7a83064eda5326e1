#pragma once
// Names of a run's files in the logs folder. A run's first log file, its crash
// dump and its module map share one stem: the run stamp, with "_2", "_3"...
// added when a run of the same second already uses it. The crash-dump
// processing finds a dump's log through that stem.

#include <boost/filesystem/path.hpp>

#include <ctime>
#include <functional>
#include <string>

namespace applog {

// The local time as "%Y-%m-%d_%H-%M-%S". Throws std::runtime_error
// "could not convert calendar time to local time" when it has no local time.
std::string runStamp(std::time_t when);
std::string runStamp();

// "<stamp>" for suffix 1, "<stamp>_<suffix>" beyond.
std::string stemName(const std::string& stamp, unsigned suffix);

// The first suffix from `first` on whose stem has neither a ".log" nor a
// ".dump" in `folder` and which `claim` accepts (claim makes the stem this
// run's own, for instance by creating one of its files exclusively; it
// returns false only when another run got there first, so the search ends).
unsigned pickStemSuffix(const boost::filesystem::path& folder, const std::string& stamp, unsigned first,
                        const std::function<bool(const std::string& stem)>& claim);

}  // namespace applog
