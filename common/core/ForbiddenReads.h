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

// While the scope lasts the calling thread's reads are allowed (a test's own
// look at the files the program wrote, its fixtures), or forbidden again
// within such a scope (an event the window handles while a test waits).
class ReadsAllowed {
public:
  ReadsAllowed() : ReadsAllowed(true) {}
  ~ReadsAllowed();
  ReadsAllowed(const ReadsAllowed&) = delete;
  ReadsAllowed& operator=(const ReadsAllowed&) = delete;

protected:
  explicit ReadsAllowed(bool allowed);

private:
  bool previous_;
};

class ReadsForbidden : public ReadsAllowed {
public:
  ReadsForbidden() : ReadsAllowed(false) {}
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
