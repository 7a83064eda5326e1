#include "CrashDumpProcessing.h"

#include "CrashDump.h"
#include "ModuleMap.h"
#include "StackNames.h"

#include "common/core/UserMessage.h"

#include <boost/endian/conversion.hpp>
#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/log/trivial.hpp>
#include <boost/stacktrace/stacktrace.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace fs = boost::filesystem;

static_assert(boost::endian::order::native == boost::endian::order::little,
              "the dump reader reads the dump's little-endian addresses as native ones");

namespace {

class OpenFile {
public:
  explicit OpenFile(const fs::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)), error_(errno) {}
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  bool vanished() const { return fd_ < 0 && error_ == ENOENT; }
  // On Linux an open file can be renamed, so the run's own lock is what tells
  // a live run's dump.
  bool lockedElsewhere() const { return fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK; }

private:
  int fd_;
  int error_;
};

std::vector<std::uint64_t> readDump(const fs::path& file) {
  fs::ifstream in(file, std::ios::binary);
  std::vector<std::uint64_t> addresses;
  if (!in) return addresses;
  for (const boost::stacktrace::frame& f : boost::stacktrace::stacktrace::from_dump(in))
    addresses.push_back(reinterpret_cast<std::uintptr_t>(f.address()));
  return addresses;
}

// Appends `block` to the dump's run's log, written directly: it follows that
// run's last line whatever this run's level is. When that log is gone,
// `missing` goes into this run's log at warning instead.
void appendToItsLog(const fs::path& dump, const std::string& block, const std::string& missing) {
  fs::path log = dump;
  log.replace_extension(".log");
  boost::system::error_code ec;
  if (!fs::exists(log, ec)) {
    BOOST_LOG_TRIVIAL(warning) << missing;
    return;
  }
  fs::ofstream out(log, std::ios::binary | std::ios::app);
  out << block;
}

void processDump(const fs::path& dump) {
  const OpenFile lock(dump);
  if (lock.vanished()) return;  // another start took it meanwhile
  boost::system::error_code ec;
  fs::path tmp = dump;
  tmp.replace_extension(".tmp");
  bool inUse = lock.lockedElsewhere();
  if (!inUse) {
    fs::rename(dump, tmp, ec);
    if (ec == boost::system::errc::no_such_file_or_directory) return;
    inUse = static_cast<bool>(ec);
  }
  if (inUse) {
    BOOST_LOG_TRIVIAL(info)
        << "An existing dump file has been found, but it seems it is still in use by another instance : "
        << kvr::quotedPath(dump);
    return;
  }

  const std::vector<std::uint64_t> addresses = readDump(tmp);
  const fs::path moduleMap = applog::moduleMapOf(dump);
  if (!addresses.empty()) {
    BOOST_LOG_TRIVIAL(info) << "An existing dump file has been found for a previous run: " << kvr::quotedPath(dump);
    const std::string trace = applog::formatTrace(addresses, applog::ModuleMap::read(moduleMap));
    appendToItsLog(dump, "<error> Stack trace found in dump file \n" + trace + "\n",
                   "Log associated to dump file wasn't found. Writing the dump content here.\n" + trace);
  } else {
    // Neither its exit clean-up nor the crash handler ran: killed, or a crash
    // the handler could not take.
    BOOST_LOG_TRIVIAL(info) << "A previous run ended without a dump: " << kvr::quotedPath(dump);
    appendToItsLog(dump,
                   "<error> This run ended without a dump: it was stopped from outside, or it crashed where no "
                   "stack trace could be taken\n",
                   "Log associated to dump file wasn't found.");
  }
  fs::remove(moduleMap, ec);
  fs::remove(tmp, ec);
  if (ec) BOOST_LOG_TRIVIAL(warning) << "Failed to delete previous dump file " << kvr::quotedPath(dump);
}

}  // namespace

void processPreviousCrashDumps(const fs::path& logsFolder) {
  const fs::path ours = crashDumpContext().dumpPath.filename();
  // Listed first: the processing renames entries of the folder it reads.
  std::vector<fs::path> dumps;
  boost::system::error_code ec;
  for (fs::directory_iterator it(logsFolder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& entry = it->path();
    boost::system::error_code statusError;
    if (entry.extension() == ".dump" && entry.filename() != ours && !fs::is_directory(entry, statusError))
      dumps.push_back(entry);
  }
  for (const fs::path& dump : dumps) processDump(dump);
}
