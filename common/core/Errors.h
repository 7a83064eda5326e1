#pragma once
// The system's error convention. Errors are exceptions: std::invalid_argument
// for bad arguments and bad file content, std::runtime_error for failures. The
// message given may begin with the operation that reports it ("World.read: ..."),
// for the developer; the exception's what() is the message as the user reads
// it (kvr::messageForUser), since it ends up in boxes and log lines.
//
// KVR_THROW(Type, message) logs the message as the user reads it at error
// severity, then, at debug severity, a line "Associated stack : " with the
// whole message and the trace (a stack is the developer's, never the user's),
// and throws Type with the user's message, carrying the trace, the source
// file, the line and the throwing function's signature (Boost.Exception error
// infos, read back with kvr::stackTraceOf / boost::get_error_info).
// KVR_THROW_SILENT(Type, message) throws the same exception without logging.
// kvr::logCurrentException(e) logs a caught exception's message and trace the
// same way (for catch blocks that pass errors on with `throw;`).

#include "UserMessage.h"

#include <boost/current_function.hpp>
#include <boost/exception/all.hpp>
#include <boost/stacktrace.hpp>

#include <exception>
#include <stdexcept>
#include <string>

namespace kvr {

using TracedInfo = boost::error_info<struct TagStackTrace, boost::stacktrace::stacktrace>;
// Set on an exception whose message has been logged (KVR_THROW, logCurrentException).
using LoggedInfo = boost::error_info<struct TagLogged, bool>;

// Text of a trace, one frame per line, with function names (and file:line when
// debug information is present).
std::string stackTraceText(const boost::stacktrace::stacktrace& trace);

// The trace carried by an exception thrown through these helpers, else nullptr.
const boost::stacktrace::stacktrace* stackTraceOf(const std::exception& e);

// Logs the message as the user reads it at error severity, and
// "Associated stack : <message>" with the trace at debug severity.
void logErrorWithTrace(const std::string& message, const boost::stacktrace::stacktrace& trace);

// A write refused for want of room: the disk is full (ENOSPC), the user's
// quota is used up (EDQUOT) or the file may grow no larger (EFBIG). Every
// later write there fails the same way, so a run stops at the first one.
class NoRoomError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Whether a system error code (errno) is one of the three above.
bool isNoRoomCode(int code);

namespace detail {

template <class E>
[[noreturn]] void throwWithTrace(const std::string& message, const char* file, int line, const char* function,
                                 bool log) {
  boost::stacktrace::stacktrace trace;
  if (log) logErrorWithTrace(message, trace);
  throw boost::enable_error_info(E(messageForUser(message)))
      << TracedInfo(std::move(trace)) << boost::throw_file(file) << boost::throw_line(line)
      << boost::throw_function(function) << LoggedInfo(log);
}

}  // namespace detail

// Logs the message and the trace of the exception being handled (captured at its
// throw when it carries one, here otherwise). Call inside a catch block.
void logCurrentException(const std::exception& e);

// Whether the exception's message has been logged where it was thrown or
// caught (KVR_THROW, logCurrentException): whoever ends on it need not say it
// again. False for KVR_THROW_SILENT and for exceptions of other origins.
bool wasLogged(const std::exception& e);

}  // namespace kvr

#define KVR_THROW(ExceptionType, message) \
  ::kvr::detail::throwWithTrace<ExceptionType>((message), __FILE__, __LINE__, BOOST_CURRENT_FUNCTION, true)

#define KVR_THROW_SILENT(ExceptionType, message) \
  ::kvr::detail::throwWithTrace<ExceptionType>((message), __FILE__, __LINE__, BOOST_CURRENT_FUNCTION, false)
