#pragma once
// A thread on which no record, digest or project file may be read: the
// desktop program's window thread, which must answer within half a second
// whatever a file does (a large file, a slow disk, a pipe at the name). The
// desktop program's tests name it; a read there then fails the test, naming
// what was read and from where. Without a thread named (the shipped
// programs) each read costs one relaxed atomic compare.
//
//   kvr::guardRead("the record", path);  // at the top of such a reader

#include <boost/filesystem/path.hpp>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace kvr {

// `tripped` receives "<what> <path> was read on the window's thread" and the
// stack of the read; without one the process aborts with that text. Set
// before any read, once.
void forbidReadsOn(std::thread::id thread, std::function<void(const std::string&)> tripped = {});

// Reads the calling thread does on purpose while the scope lasts (a test's own
// look at the files the program wrote) do not trip.
class ReadsAllowedHere {
public:
  ReadsAllowedHere();
  ~ReadsAllowedHere();
  ReadsAllowedHere(const ReadsAllowedHere&) = delete;
  ReadsAllowedHere& operator=(const ReadsAllowedHere&) = delete;
};

namespace detail {
extern std::atomic<std::thread::id> g_forbiddenReads;
void readOnForbiddenThread(const char* what, const boost::filesystem::path& path);
}  // namespace detail

inline void guardRead(const char* what, const boost::filesystem::path& path) {
  if (detail::g_forbiddenReads.load(std::memory_order_relaxed) == std::this_thread::get_id())
    detail::readOnForbiddenThread(what, path);
}

}  // namespace kvr
