#include "LogSinks.h"

#include "RunFiles.h"

#include <boost/core/null_deleter.hpp>
#include <boost/filesystem/fstream.hpp>
#include <boost/log/attributes/clock.hpp>
#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/text_file_backend.hpp>
#include <boost/log/sinks/text_ostream_backend.hpp>
#include <boost/log/support/date_time.hpp>
#include <boost/log/utility/exception_handler.hpp>
#include <boost/smart_ptr/make_shared.hpp>

#include <iostream>
#include <limits>
#include <memory>

namespace fs = boost::filesystem;
namespace logging = boost::log;
namespace expr = boost::log::expressions;
namespace keywords = boost::log::keywords;
namespace sinks = boost::log::sinks;

namespace {

using FileSink = sinks::synchronous_sink<sinks::text_file_backend>;
using ConsoleSink = sinks::synchronous_sink<sinks::text_ostream_backend>;

// Set once at start-up, before any other thread exists.
boost::shared_ptr<FileSink> g_fileSink;

// Names the next file at each rotation (the backend opens it right after
// closing the old one): the rotation's stamp, made unique like a run's stem.
class RotationNames {
public:
  RotationNames(fs::path folder, std::string stamp) : folder_(std::move(folder)), stamp_(std::move(stamp)) {}

  fs::path next() {
    std::string stamp = stamp_;
    try {
      stamp = applog::runStamp();
    } catch (const std::exception&) {
      // No local time now: go on numbering the last stamp.
    }
    const unsigned first = stamp == stamp_ ? suffix_ + 1 : 1;
    suffix_ = applog::pickStemSuffix(folder_, stamp, first, [](const std::string&) { return true; });
    stamp_ = stamp;
    return folder_ / (applog::stemName(stamp_, suffix_) + ".log");
  }

private:
  fs::path folder_;
  std::string stamp_;
  unsigned suffix_ = 1;
};

void addConsoleSink() {
  auto backend = boost::make_shared<sinks::text_ostream_backend>();
  backend->add_stream(boost::shared_ptr<std::ostream>(&std::cout, boost::null_deleter()));
  // No formatter: the message alone.
  auto sink = boost::make_shared<ConsoleSink>(backend);
  sink->set_exception_handler(logging::make_exception_suppressor());
  logging::core::get()->add_sink(sink);
}

// Earlier runs' files count against the limits. Stems with a suffix need a
// pattern of their own: the plain one stops at the seconds.
void collectInto(sinks::text_file_backend& backend, const fs::path& folder, const LogFileLimits& limits) {
  try {
    auto collector = sinks::file::make_collector(keywords::target = folder, keywords::max_size = limits.maxTotalSize,
                                                 keywords::min_free_space = limits.minFreeSpace,
                                                 keywords::max_files = std::numeric_limits<std::uintmax_t>::max());
    collector->scan_for_files(sinks::file::scan_matching, folder / "%Y-%m-%d_%H-%M-%S.log");
    collector->scan_for_files(sinks::file::scan_matching, folder / "%Y-%m-%d_%H-%M-%S_%N.log");
    backend.set_file_collector(collector);
  } catch (const std::exception&) {
    // No logs folder: the sink cannot write its files either, and start-up goes on.
  }
}

}  // namespace

void addLogSinks(const fs::path& logsFolder, bool console, kvr::log::Severity level, const std::string& firstStem,
                 const LogFileLimits& limits) {
  logging::core::get()->add_global_attribute("TimeStamp", logging::attributes::local_clock());
  kvr::log::setLevel(level);
  if (console) addConsoleSink();

  const std::string stamp = applog::runStamp();
  const std::string stem =
      !firstStem.empty() ? firstStem
                         : applog::stemName(stamp, applog::pickStemSuffix(logsFolder, stamp, 1,
                                                                          [](const std::string&) { return true; }));
  // Created now, so that a run that logs nothing above its level still has the
  // log its crash trace is appended to.
  fs::ofstream(logsFolder / (stem + ".log"), std::ios_base::app);
  auto backend = boost::make_shared<sinks::text_file_backend>(
      keywords::file_name = logsFolder / (stem + ".log"), keywords::open_mode = std::ios_base::out | std::ios_base::app,
      keywords::rotation_size = limits.rotationSize, keywords::auto_newline_mode = sinks::insert_if_missing,
      keywords::enable_final_rotation = true, keywords::auto_flush = true);
  auto names = std::make_shared<RotationNames>(logsFolder, stamp);
  sinks::text_file_backend* const raw = backend.get();
  backend->set_close_handler([names, raw](std::ostream&) { raw->set_file_name_pattern(names->next()); });
  collectInto(*backend, logsFolder, limits);

  auto sink = boost::make_shared<FileSink>(backend);
  sink->set_formatter(expr::stream << expr::format_date_time<boost::posix_time::ptime>("TimeStamp", "%Y-%m-%d %H:%M:%S")
                                   << ": <" << logging::trivial::severity << "> " << expr::smessage);
  // A log file that cannot be written must not make logging calls throw.
  sink->set_exception_handler(logging::make_exception_suppressor());
  logging::core::get()->add_sink(sink);
  g_fileSink = sink;
}

void logStartupBanner(const std::string& application, const std::string& version) {
  BOOST_LOG_TRIVIAL(info) << "Starting " << application << " application";
  BOOST_LOG_TRIVIAL(info) << "------------------------------";
  BOOST_LOG_TRIVIAL(info) << "Application version : " << version;
}

fs::path currentLogFile() {
  if (!g_fileSink) return {};
  return g_fileSink->locked_backend()->get_current_file_name();
}
