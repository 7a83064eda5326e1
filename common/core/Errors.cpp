#include "Errors.h"

#include "Log.h"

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
  KVR_LOG(error) << message;
  KVR_LOG(error) << "Associated stack : " << stackTraceText(trace);
}

void logCurrentException(const std::exception& e) {
  if (const auto* trace = stackTraceOf(e)) logErrorWithTrace(e.what(), *trace);
  else logErrorWithTrace(e.what(), boost::stacktrace::stacktrace());
}

}  // namespace kvr
