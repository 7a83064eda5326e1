#include "Errors.h"

#include "Log.h"
#include "UserMessage.h"

#include <cerrno>
#include <sstream>

namespace kvr {

bool isNoRoomCode(int code) { return code == ENOSPC || code == EDQUOT || code == EFBIG; }

std::string stackTraceText(const boost::stacktrace::stacktrace& trace) {
  std::ostringstream out;
  out << trace;
  return out.str();
}

const boost::stacktrace::stacktrace* stackTraceOf(const std::exception& e) {
  return boost::get_error_info<TracedInfo>(e);
}

void logErrorWithTrace(const std::string& message, const boost::stacktrace::stacktrace& trace) {
  KVR_LOG(error) << messageForUser(message);
  // The trace is formatted (symbols looked up, files read) only when a
  // developer asked for it.
  if (log::level() <= log::Severity::debug)
    KVR_LOG(debug) << "Associated stack : " << message << "\n" << stackTraceText(trace);
}

void logCurrentException(const std::exception& e) {
  if (const auto* trace = stackTraceOf(e)) logErrorWithTrace(e.what(), *trace);
  else logErrorWithTrace(e.what(), boost::stacktrace::stacktrace());
  // Its error information is the exception's own, changed through a const
  // reference as Boost.Exception allows.
  if (const auto* carried = dynamic_cast<const boost::exception*>(&e)) *carried << LoggedInfo(true);
}

bool wasLogged(const std::exception& e) {
  const bool* logged = boost::get_error_info<LoggedInfo>(e);
  return logged && *logged;
}

}  // namespace kvr
