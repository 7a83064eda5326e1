#include "SourceData.h"

#include "common/core/Errors.h"
#include "common/core/Log.h"
#include "common/core/RegularFile.h"
#include "common/core/UserFiles.h"
#include "common/core/UserMessage.h"

#include "common/core/MemoryRoom.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>

namespace {

std::string invalid(const std::string& name) { return "Invalid spectrum: " + kvr::excerpt(name); }

std::string invalidLine(const std::string& name, const std::string& line) {
  return invalid(name) + "\n\tLine content:" + kvr::excerpt(line);
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The numbers of a line one after the other, as a stream reads them: blanks
// skipped, a sign allowed, each number up to the first character that is no
// part of it; the first word that is no number ends the line's numbers.
class Numbers {
public:
  explicit Numbers(std::string_view line) : at_(line.data()), end_(line.data() + line.size()) {}

  template <class T>
  bool next(T& value) {
    while (at_ < end_ && isBlank(*at_)) ++at_;
    const char* start = at_ < end_ && *at_ == '+' ? at_ + 1 : at_;
    // Words a stream never takes for numbers.
    const char* digits = start < end_ && *start == '-' ? start + 1 : start;
    if (digits == end_ || !(std::isdigit(static_cast<unsigned char>(*digits)) || *digits == '.')) return false;
    const std::from_chars_result read = std::from_chars(start, end_, value);
    if (read.ec != std::errc()) return false;
    at_ = read.ptr;
    return true;
  }

  // The first word of the line; empty when it holds none.
  std::string_view word() {
    while (at_ < end_ && isBlank(*at_)) ++at_;
    const char* start = at_;
    while (at_ < end_ && !isBlank(*at_)) ++at_;
    return std::string_view(start, std::size_t(at_ - start));
  }

private:
  const char* at_;
  const char* end_;
};

// The text's lines one after the other, as getline gives them.
class Lines {
public:
  explicit Lines(std::string_view text) : text_(text) {}
  bool next(std::string_view& line) {
    if (at_ >= text_.size()) return false;
    const std::size_t end = std::min(text_.find('\n', at_), text_.size());
    line = text_.substr(at_, end - at_);
    at_ = end + 1;
    return true;
  }

private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// A file beyond its bounds is of another kind.
const kvr::TextLimits& kSpectrumTable = kvr::bounds::spectrumTable;

std::string tableText(const std::string& path) {
  try {
    return kvr::readRegularFile(path, kSpectrumTable);
  } catch (const kvr::FileRefused& refused) {
    // The path is quoted by its ends; what the file is not, whole.
    if (refused.ofAnotherKind()) KVR_THROW(std::invalid_argument, invalid(path) + " " + refused.reason());
    if (refused.systemCause().empty())
      KVR_THROW(std::invalid_argument, "Can't open: " + kvr::excerpt(path) + ": it " + refused.reason());
    KVR_THROW(std::invalid_argument, "Can't open: " + kvr::excerpt(path) + ": " + refused.systemCause() +
                                         " (the tabulated spectra of source type 0, named by source.name)");
  }
}

std::mutex& sourceDataMutex() {
  static std::mutex mutex;
  return mutex;
}

using SourceDataCache = std::map<std::string, std::unique_ptr<SourceData>>;

SourceDataCache& sourceDataCache() {
  static SourceDataCache cache;
  return cache;
}

const std::vector<float>& checkedGaps(const char* operation, const std::string& name,
                                      const std::string& resourcesDir) {
  const std::vector<float>& gaps = getSourceData(name, resourcesDir)->gaps;
  if (gaps.empty())
    KVR_THROW(std::invalid_argument,
              std::string(operation) + ": spectrum file " + kvr::excerpt(name) + " has no column parameter");
  return gaps;
}

}  // namespace

void SourceData::load(const std::string& name, const std::string& resourcesDir) {
  KVR_LOG(debug) << "Loading spectrum file: " << kvr::excerpt(name);
  const std::string path = resourcesDir + "/spectrums/" + name;
  const std::string text = tableText(path);
  Lines lines(text);
  std::string_view line;
  if (!lines.next(line)) KVR_THROW(std::invalid_argument, invalid(name));
  Numbers header(line);
  const std::string_view first = header.word();
  if (first != "energy")
    KVR_THROW(std::invalid_argument, invalid(name) + "\n\tContent:" + kvr::excerpt(std::string(first)));
  for (float gap = 0.f; header.next(gap);) gaps.push_back(gap);

  // Every further line is one energy and its row; the lists are reserved
  // once, so that their growth never holds two copies of them.
  const std::size_t rows = std::size_t(std::count(text.begin(), text.end(), '\n'));
  const double bytes = double(rows) * double(gaps.size() + 1) * sizeof(float);
  if (const std::string shortfall = kvr::roomShortfall(bytes); !shortfall.empty())
    KVR_THROW(std::invalid_argument, invalid(path) + " cannot be read: its " + std::to_string(rows) + " rows of " +
                                         std::to_string(gaps.size()) + " values take " + shortfall);
  try {
    energies.reserve(rows);
    values.reserve(rows * gaps.size());
  } catch (const std::bad_alloc&) {
    KVR_THROW(std::invalid_argument, invalid(path) + " " + kvr::noMemoryFor(path, kSpectrumTable).reason());
  }
  while (lines.next(line)) {
    Numbers fields(line);
    double energy = 0.0;
    if (!fields.next(energy)) KVR_THROW(std::invalid_argument, invalidLine(name, std::string(line)));
    energies.push_back(static_cast<float>(energy));
    std::size_t count = 0;
    for (double v = 0.0; fields.next(v); ++count)
      if (count < gaps.size()) values.push_back(static_cast<float>(v));
    if (count != gaps.size()) KVR_THROW(std::invalid_argument, invalidLine(name, std::string(line)));
  }
}

const SourceData* getSourceData(const std::string& name, const std::string& resourcesDir) {
  requirePlainFileName("getSourceData", "spectrum name", name);
  std::lock_guard<std::mutex> lock(sourceDataMutex());
  SourceDataCache& cache = sourceDataCache();
  auto found = cache.find(name);
  if (found != cache.end()) return found->second.get();
  // Loaded aside and stored only when complete: a failed load must not leave a
  // half-filled record that later lookups would return as if it were valid.
  auto data = std::make_unique<SourceData>();
  data->load(name, resourcesDir);
  return cache.emplace(name, std::move(data)).first->second.get();
}

float getMaxGap(const std::string& name, const std::string& resourcesDir) {
  const std::vector<float>& gaps = checkedGaps("Spectrum::getMaxGap", name, resourcesDir);
  return *std::max_element(gaps.begin(), gaps.end());
}

float getMinGap(const std::string& name, const std::string& resourcesDir) {
  const std::vector<float>& gaps = checkedGaps("Spectrum::getMinGap", name, resourcesDir);
  return *std::min_element(gaps.begin(), gaps.end());
}

void requirePlainFileName(const std::string& operation, const std::string& what, const std::string& name) {
  // "." names the folder itself: a tube table read from it would come out all
  // zero without any error.
  const bool plain = !name.empty() && name != "." && name.find_first_of("/\\") == std::string::npos &&
                     name.find("..") == std::string::npos && name.find('\0') == std::string::npos;
  if (!plain)
    KVR_THROW(std::invalid_argument, operation + ": " + what + " \"" + kvr::excerpt(name) +
                                         "\" must be a plain file name, without path separators or \"..\"");
}
