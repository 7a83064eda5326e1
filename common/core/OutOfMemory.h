#pragma once
// Memory refused beyond what a program's checks foresaw, as a user reads it:
// the library's own words ("std::bad_alloc", "Resource temporarily
// unavailable") name no limit and say nothing of what to do.

#include <exception>
#include <string>

namespace kvr {

// "Out of memory: the data limit of the process (ulimit -d) allows the
// program 307 MB. Use fewer threads (Nthreads), or raise the limit." for a
// std::bad_alloc; for a thread that could not start (a std::system_error of
// EAGAIN: its stack did not fit under the limit), "Out of memory to start a
// thread (Resource temporarily unavailable): ...". `advice` comes after the
// threads' (", fewer sample objects or a smaller detector"). Empty for any
// other exception.
std::string outOfMemoryMessage(const std::exception& e, const std::string& advice = "");

}  // namespace kvr
