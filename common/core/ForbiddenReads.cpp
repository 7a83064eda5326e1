/*
 * Reports a read made on the forbidden thread, through the handler given at set-up or else by
 * aborting with the text. The inline guard compares thread ids and enters here only on a match.
 */
#include "common/core/ForbiddenReads.h"

#include "common/core/UserMessage.h"

#include <boost/stacktrace.hpp>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <utility>

namespace kvr {

namespace detail {
// The default id matches no running thread, so the guard stays quiet until one is named.
std::atomic<std::thread::id> g_forbiddenReads{};
}  // namespace detail

namespace {

std::function<void(const std::string&)>& trippedHandler() {
  static std::function<void(const std::string&)> handler;
  return handler;
}

// Per thread, so a scope opened on a worker does not lift the ban elsewhere.
thread_local bool t_allowed = false;

}  // namespace

void forbidReadsOn(std::thread::id thread, std::function<void(const std::string&)> tripped) {
  trippedHandler() = std::move(tripped);
  detail::g_forbiddenReads.store(thread);
}

ReadsAllowed::ReadsAllowed(bool allowed) : previous_(t_allowed) { t_allowed = allowed; }

ReadsAllowed::~ReadsAllowed() { t_allowed = previous_; }

void detail::readOnForbiddenThread(const char* what, const boost::filesystem::path& path) {
  if (t_allowed) return;
  std::ostringstream text;
  text << what << " " << quotedPath(path) << " was read on the window's thread\n" << boost::stacktrace::stacktrace();
  // When the handler returns, the guarded read goes ahead.
  if (trippedHandler()) return trippedHandler()(text.str());
  std::cerr << text.str() << std::endl;
  std::abort();
}

}  // namespace kvr
