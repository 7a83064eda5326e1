#include "SourceData.h"

#include "common/core/Errors.h"
#include "common/core/Log.h"
#include "common/core/RegularFile.h"
#include "common/core/UserFiles.h"
#include "common/core/UserMessage.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

namespace {

std::string invalid(const std::string& name) { return "Invalid spectrum: " + kvr::excerpt(name); }

std::string invalidLine(const std::string& name, const std::string& line) {
  return invalid(name) + "\n\tLine content:" + kvr::excerpt(line);
}

std::vector<float> readNumbers(std::istringstream& fields) {
  std::vector<float> row;
  double value = 0.0;
  while (fields >> value) row.push_back(static_cast<float>(value));
  return row;
}

std::vector<float> readGaps(std::istringstream& fields) {
  std::vector<float> gaps;
  float gap = 0.f;
  while (fields >> gap) gaps.push_back(gap);
  return gaps;
}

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
  std::istringstream file(tableText(resourcesDir + "/spectrums/" + name));

  std::string line;
  if (!std::getline(file, line)) KVR_THROW(std::invalid_argument, invalid(name));
  std::istringstream header(line);
  std::string first;
  header >> first;
  if (first != "energy") KVR_THROW(std::invalid_argument, invalid(name) + "\n\tContent:" + kvr::excerpt(first));
  gaps = readGaps(header);

  while (std::getline(file, line)) {
    std::istringstream fields(line);
    double energy = 0.0;
    if (!(fields >> energy)) KVR_THROW(std::invalid_argument, invalidLine(name, line));
    energies.push_back(static_cast<float>(energy));
    std::vector<float> row = readNumbers(fields);
    if (row.size() != gaps.size()) KVR_THROW(std::invalid_argument, invalidLine(name, line));
    values.push_back(std::move(row));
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
