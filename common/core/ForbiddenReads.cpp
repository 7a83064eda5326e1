#include "common/core/ForbiddenReads.h"

#include <boost/stacktrace.hpp>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <utility>

namespace kvr {

namespace detail {
std::atomic<std::thread::id> g_forbiddenReads{};
}  // namespace detail

namespace {

std::function<void(const std::string&)>& trippedHandler() {
  static std::function<void(const std::string&)> handler;
  return handler;
}

thread_local int t_allowed = 0;

}  // namespace

void forbidReadsOn(std::thread::id thread, std::function<void(const std::string&)> tripped) {
  trippedHandler() = std::move(tripped);
  detail::g_forbiddenReads.store(thread);
}

ReadsAllowedHere::ReadsAllowedHere() { ++t_allowed; }

ReadsAllowedHere::~ReadsAllowedHere() { --t_allowed; }

void detail::readOnForbiddenThread(const char* what, const boost::filesystem::path& path) {
  if (t_allowed > 0) return;
  std::ostringstream text;
  text << what << " " << path.string() << " was read on the window's thread\n" << boost::stacktrace::stacktrace();
  if (trippedHandler()) return trippedHandler()(text.str());
  std::cerr << text.str() << std::endl;
  std::abort();
}

}  // namespace kvr
