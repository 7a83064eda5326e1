#pragma once
// One global severity logger (Boost.Log trivial logger): trace, debug, info,
// warning, error, fatal = 0..5; default level info. Lines carry the local time
// stamp "%Y-%m-%d %H:%M:%S", the severity and the message.

#include <boost/log/trivial.hpp>

#include <mutex>
#include <string>
#include <vector>

#define KVR_LOG(severity) BOOST_LOG_TRIVIAL(severity)

namespace kvr::log {

using Severity = boost::log::trivial::severity_level;

// Sets the minimum severity written by every sink.
void setLevel(Severity level);
Severity level();

// Sets the level while it lives, then the one before (a test that reads the
// debug lines, a passage that must be quiet).
class ScopedLevel {
public:
  explicit ScopedLevel(Severity level) : before_(log::level()) { setLevel(level); }
  ~ScopedLevel() { setLevel(before_); }
  ScopedLevel(const ScopedLevel&) = delete;
  ScopedLevel& operator=(const ScopedLevel&) = delete;

private:
  Severity before_;
};

// Parses "trace" ... "fatal" (case-insensitive). Returns false for any other text.
bool parseSeverity(const std::string& text, Severity& out);
std::string severityName(Severity level);

// Adds a console sink (standard error unless told otherwise) with the line format.
void addConsoleSink(bool toStdOut = false);

// Formats one log line as every sink writes it.
std::string formatLine(const std::string& timeStamp, Severity level, const std::string& message);

// Records every line logged while it lives (for tests and for the log viewer).
class CaptureSink {
public:
  CaptureSink();
  ~CaptureSink();
  CaptureSink(const CaptureSink&) = delete;
  CaptureSink& operator=(const CaptureSink&) = delete;

  struct Record {
    Severity severity;
    std::string message;
  };
  std::vector<Record> records() const;
  // True when some message contains the text.
  bool contains(const std::string& text) const;
  void clear();

private:
  struct Impl;
  Impl* impl_;
};

}  // namespace kvr::log
