/*
 * Keeps one process-wide minimum severity and gives Boost.Log's trivial logger its filter, console
 * output and in-memory capture. The filter sits in the logging core, so a record below the level
 * reaches no sink, captures included. Console and capture sinks register with that same core; a
 * capture stays registered as long as its object lives and is read under its backend's lock.
 */
#include "Log.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/core/null_deleter.hpp>
#include <boost/log/attributes/clock.hpp>
#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/text_ostream_backend.hpp>
#include <boost/log/support/date_time.hpp>
#include <boost/log/utility/setup/common_attributes.hpp>

#include <atomic>
#include <iostream>

namespace logging = boost::log;
namespace expr = boost::log::expressions;
namespace sinks = boost::log::sinks;

namespace kvr::log {
namespace {

std::atomic<int> g_level{static_cast<int>(Severity::info)};

// The filter holds the level's value as of this call, not a reference to g_level, so each change
// of level must install a new one.
void applyFilter() {
  logging::core::get()->set_filter(logging::trivial::severity >= static_cast<Severity>(g_level.load()));
}

struct DefaultFilter {
  DefaultFilter() {
    // Supplies the TimeStamp attribute that the console format prints.
    logging::add_common_attributes();
    applyFilter();
  }
};
const DefaultFilter g_defaultFilter;

// Indexed by the numeric severity, so the order must match the enum: "WARNING" is lowered, found
// at index 3 and becomes Severity::warning.
const char* const kNames[] = {"trace", "debug", "info", "warning", "error", "fatal"};

}  // namespace

void setLevel(Severity level) {
  g_level = static_cast<int>(level);
  applyFilter();
}

Severity level() { return static_cast<Severity>(g_level.load()); }

// On failure `out` keeps its earlier value.
bool parseSeverity(const std::string& text, Severity& out) {
  const std::string lower = boost::algorithm::to_lower_copy(text);
  for (int i = 0; i < 6; ++i) {
    if (lower == kNames[i]) {
      out = static_cast<Severity>(i);
      return true;
    }
  }
  return false;
}

std::string severityName(Severity level) {
  const int i = static_cast<int>(level);
  return (i >= 0 && i < 6) ? kNames[i] : "unknown";
}

std::string formatLine(const std::string& timeStamp, Severity level, const std::string& message) {
  return "[" + timeStamp + "] [" + severityName(level) + "] " + message;
}

void addConsoleSink(bool toStdOut) {
  using Backend = sinks::text_ostream_backend;
  auto backend = boost::make_shared<Backend>();
  // The standard streams are not ours to delete, hence the deleter that does nothing.
  backend->add_stream(boost::shared_ptr<std::ostream>(toStdOut ? &std::cout : &std::clog, boost::null_deleter()));
  backend->auto_flush(true);
  auto sink = boost::make_shared<sinks::synchronous_sink<Backend>>(backend);
  sink->set_formatter(expr::stream << "[" << expr::format_date_time<boost::posix_time::ptime>("TimeStamp", "%Y-%m-%d %H:%M:%S")
                                   << "] [" << logging::trivial::severity << "] " << expr::smessage);
  logging::core::get()->add_sink(sink);
}

// ---- capture sink --------------------------------------------------------

namespace {
class CaptureBackend : public sinks::basic_sink_backend<sinks::synchronized_feeding> {
public:
  void consume(const logging::record_view& rec) {
    CaptureSink::Record r;
    if (auto sev = rec[logging::trivial::severity]) r.severity = *sev;
    else r.severity = Severity::info;
    if (auto msg = rec[expr::smessage]) r.message = *msg;
    // The frontend serializes calls to consume, but readers bypass it, so the records need this
    // lock of their own.
    std::lock_guard<std::mutex> lock(mutex);
    records.push_back(std::move(r));
  }
  mutable std::mutex mutex;
  std::vector<CaptureSink::Record> records;
};
}  // namespace

struct CaptureSink::Impl {
  boost::shared_ptr<CaptureBackend> backend;
  boost::shared_ptr<sinks::synchronous_sink<CaptureBackend>> sink;
};

CaptureSink::CaptureSink() : impl_(new Impl) {
  impl_->backend = boost::make_shared<CaptureBackend>();
  impl_->sink = boost::make_shared<sinks::synchronous_sink<CaptureBackend>>(impl_->backend);
  // The core now shares ownership of the sink. With a sink registered, Boost.Log no longer uses
  // its built-in default console output.
  logging::core::get()->add_sink(impl_->sink);
}

CaptureSink::~CaptureSink() {
  // Dropping our pointers alone would leave the sink recording, since the core holds one too.
  logging::core::get()->remove_sink(impl_->sink);
  delete impl_;
}

// Returns a copy, so the caller can walk it while other threads go on logging.
std::vector<CaptureSink::Record> CaptureSink::records() const {
  std::lock_guard<std::mutex> lock(impl_->backend->mutex);
  return impl_->backend->records;
}

bool CaptureSink::contains(const std::string& text) const {
  std::lock_guard<std::mutex> lock(impl_->backend->mutex);
  for (const auto& r : impl_->backend->records)
    if (r.message.find(text) != std::string::npos) return true;
  return false;
}

void CaptureSink::clear() {
  std::lock_guard<std::mutex> lock(impl_->backend->mutex);
  impl_->backend->records.clear();
}

}  // namespace kvr::log
