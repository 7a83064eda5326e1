// Opening TIFF files with libtiff's messages routed into the log. libtiff
// prints its warnings and errors on standard error by default, which the GUI's
// log file never sees. Its texts name its own functions and repeat themselves
// (a full disk draws a line per strip): they go to the debug log only, and the
// first error's text ends the message of ours that says what failed. Every
// file it writes with Deflate draws a note that the legacy codec identifier is
// used, which is the writer's choice, not news: that note is dropped, so that
// no program prints a line per image at any level.

#include "common/core/Log.h"
#include "common/core/MemoryRoom.h"
#include "common/core/UserFiles.h"
#include "common/core/UserMessage.h"
#include "TiffDetail.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <regex>
#include <string>
#include <utility>

namespace fs = boost::filesystem;

namespace kvr::image {

namespace {

// libtiff reports a failed write right after the system call, before its
// message is formatted and logged (which may change errno): the writer asks
// for the cause afterwards.
thread_local int tiffErrorCode = 0;
// The text of libtiff's first error on this thread since it was last taken:
// why a file did not open ("Not a TIFF or MDI file, ..."), the first of a
// failed write's complaints, which the reader's or writer's message carries.
thread_local std::string tiffErrorText;
// Why this thread's last open for reading was refused before libtiff saw the
// file (directoryClaimFault), until it is taken with the error text.
thread_local std::string tiffClaimRefusal;

std::string formatted(const char* fmt, va_list ap) {
  if (!fmt) return {};
  char buffer[1024];
  va_list copy;
  va_copy(copy, ap);
  const int n = std::vsnprintf(buffer, sizeof buffer, fmt, copy);
  va_end(copy);
  if (n < 0) return fmt;
  return std::string(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
}

// "[TIFF] message (file)", the parts that libtiff gave. Its module is the
// name of one of its functions, which tells a user nothing.
std::string tiffMessage(const std::string& text, const char* file) {
  std::string line = "[TIFF] ";
  line += text;
  if (file && *file) line += std::string(" (") + file + ")";
  return line;
}

// The file a message belongs to: the open handle's name, or the name being
// opened (user data) for messages before the handle exists.
const char* fileOf(TIFF* tif, void* userData) {
  if (tif) return TIFFFileName(tif);
  return static_cast<const char*>(userData);
}

int warningToLog(TIFF* tif, void* userData, const char*, const char* fmt, va_list ap) {
  logTiffWarning(formatted(fmt, ap), fileOf(tif, userData));
  return 1;  // handled: libtiff calls no other handler
}

// What the reader and the writer ask for after a failure: errno as it stood
// (taken before the message is formatted, which may change it) and the text.
std::string noteError(const char* fmt, va_list ap) {
  tiffErrorCode = errno;
  std::string text = formatted(fmt, ap);
  if (tiffErrorText.empty()) tiffErrorText = text;
  return text;
}

int errorToLog(TIFF* tif, void* userData, const char*, const char* fmt, va_list ap) {
  logTiffError(noteError(fmt, ap), fileOf(tif, userData));
  return 1;
}

// A file to read that is gone by the time it opens is its reader's to report
// (each one throws for it); a listing that races a removal meets it routinely.
int readErrorToLog(TIFF* tif, void* userData, const char* module, const char* fmt, va_list ap) {
  const char* file = fileOf(tif, userData);
  const std::string text = noteError(fmt, ap);
  boost::system::error_code ignored;
  if (!tif && file && fs::status(file, ignored).type() == fs::file_not_found) return 1;
  logTiffError(text, file);
  return 1;
}

// Messages that reach libtiff's process-wide handlers (no handle to name).
void globalWarning(const char*, const char* fmt, va_list ap) {
  logTiffWarning(formatted(fmt, ap), nullptr);
}
void globalError(const char*, const char* fmt, va_list ap) { logTiffError(noteError(fmt, ap), nullptr); }

// Some texts name a function of libtiff's or of a codec's library
// ("lerc_getBlobInfo() failed"): they stay in the debug log, out of messages.
bool namesAFunction(const std::string& text) {
  static const std::regex function(R"(\w+\(\)|\bTIFF[A-Z]\w+|\b[A-Za-z]+_\w+)");
  return std::regex_search(text, function);
}

// libtiff's refusal of an allocation beyond the bound its reading handles
// are given (readerAllocationBound), said as what it means for the file.
std::string boundRefusal(const std::string& text) {
  static const std::regex refusal(R"(Memory allocation of (\d+) bytes is beyond the (\d+) byte limit)");
  std::smatch m;
  if (!std::regex_search(text, m, refusal)) return {};
  return "its directory claims " + m[1].str() +
         " bytes at once (the arrays of its strips or tiles), more than the " + m[2].str() +
         " bytes a TIFF reader may take of the memory left to the program";
}

struct OptionsDeleter {
  void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

}  // namespace

int takeTiffErrorCode() { return std::exchange(tiffErrorCode, 0); }

std::string takeTiffErrorText() {
  tiffClaimRefusal.clear();
  return std::exchange(tiffErrorText, std::string());
}

std::string takeTiffErrorNote() {
  const std::string claim = std::exchange(tiffClaimRefusal, std::string());
  const std::string text = takeTiffErrorText();
  if (!claim.empty()) return ": " + claim;
  if (const std::string refusal = boundRefusal(text); !refusal.empty()) return ": " + refusal;
  if (text.empty() || namesAFunction(text)) return {};
  return " (" + excerpt(text) + ")";
}

void logTiffWarning(const std::string& text, const char* file) {
  // Deflate files are written with libtiff's COMPRESSION_DEFLATE code on purpose.
  if (text.find("legacy Deflate codec") != std::string::npos) return;
  KVR_LOG(debug) << tiffMessage(text, file);
}

void logTiffError(const std::string& text, const char* file) { KVR_LOG(debug) << tiffMessage(text, file); }

namespace {

using Options = std::unique_ptr<TIFFOpenOptions, OptionsDeleter>;

// The most libtiff may take for a directory's values, and in one allocation,
// while it reads a file. It reads a directory's arrays of strip or tile
// offsets and byte counts whole, 8 bytes an entry each, as it opens the
// directory: a header of a few bytes may claim hundreds of millions of
// entries (in a sparse file, all of them "stored"), gigabytes before any
// reader of ours could weigh the claim. The directories' claims are weighed
// against it before libtiff opens the file (directoryClaimFault); the bound
// of libtiff's own allocations catches what else it would take. Half of what
// the process may still take leaves room for the image; no image this
// program reads needs arrays near the floor, which serves where the room
// cannot be told. 0 (no bound) where the process has none.
tmsize_t readerAllocationBound() {
  constexpr double kFloor = 16.0 * 1024 * 1024;
  const MemoryRoom room = memoryRoom();
  if (room.bound == MemoryBound::none) return 0;
  return tmsize_t(std::max(room.free() / 2, kFloor));
}

// The handlers of messages for one file; null when libtiff has no room for
// them (its process-wide handlers take them then). The name only serves
// messages raised while the file opens; later ones take it from the handle.
Options optionsFor(const char* name, bool reading, tmsize_t readingBound) {
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetWarningHandler(globalWarning);
    TIFFSetErrorHandler(globalError);
  });
  Options options(TIFFOpenOptionsAlloc());
  if (!options) return options;
  void* userData = const_cast<char*>(name);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), warningToLog, userData);
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), reading ? readErrorToLog : errorToLog, userData);
  if (reading) TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), readingBound);
  return options;
}

// Whether the directories of the file open at `fd` claim no more than a
// reader may take; else the refusal is kept for takeTiffErrorNote.
bool claimsFit(int fd, const fs::path& name, tmsize_t bound) {
  const std::uint64_t most = std::min<std::uint64_t>(bound > 0 ? std::uint64_t(bound) : bounds::kNone,
                                                     bounds::tiffDirectoryValues);
  std::string fault = directoryClaimFault(fd, most);
  if (fault.empty()) return true;
  logTiffError(fault, name.c_str());
  tiffClaimRefusal = std::move(fault);
  return false;
}

// The same for the file at `path`; one that does not open here is left to
// libtiff to say so.
bool claimsFit(const fs::path& path, tmsize_t bound) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return true;
  const bool fit = claimsFit(fd, path, bound);
  ::close(fd);
  return fit;
}

}  // namespace

TiffHandle openTiff(const fs::path& path, const char* mode) {
  const bool reading = mode[0] == 'r';
  const tmsize_t bound = reading ? readerAllocationBound() : 0;
  if (reading && !claimsFit(path, bound)) return nullptr;
  const Options options = optionsFor(path.c_str(), reading, bound);
  if (!options) return TiffHandle(TIFFOpen(path.c_str(), mode));
  return TiffHandle(TIFFOpenExt(path.c_str(), mode, options.get()));
}

TiffHandle openTiffOn(int fd, const fs::path& name, const char* mode) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return nullptr;
  const bool reading = mode[0] == 'r';
  const tmsize_t bound = reading ? readerAllocationBound() : 0;
  if (reading && !claimsFit(copy, name, bound)) {
    ::close(copy);
    return nullptr;
  }
  const Options options = optionsFor(name.c_str(), reading, bound);
  TiffHandle tif(options ? TIFFFdOpenExt(copy, name.c_str(), mode, options.get())
                         : TIFFFdOpen(copy, name.c_str(), mode));
  // libtiff closes the descriptor it was given with its handle, and only then.
  if (!tif) ::close(copy);
  return tif;
}

}  // namespace kvr::image
