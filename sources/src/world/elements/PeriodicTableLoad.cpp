// Reading of the element files of the resources folder (formats in
// tools/resources/generate_elements.py).

#include "ElementConstants.h"
#include "common/core/ChunkCrew.h"
#include "common/core/Errors.h"
#include "common/core/Log.h"
#include "common/core/RegularFile.h"
#include "common/core/UserFiles.h"
#include "PeriodicTable.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

namespace {

constexpr int kMaxElements = 92;
constexpr float kXcomMaxKeV = 10000.0f;

// A file beyond its bounds is of another kind, put in the resources by mistake.
const kvr::TextLimits& kElementTable = kvr::bounds::elementTable;
const kvr::TextLimits& kCrossSectionRecords = kvr::bounds::crossSectionRecords;

struct ReadFailure {
  bool badContent;  // std::invalid_argument, else std::runtime_error
  std::string message;
};

// The whole file; throws ReadFailure.
std::string fileText(const std::string& path, const kvr::TextLimits& limits) {
  try {
    return kvr::readRegularFile(path, limits);
  } catch (const kvr::FileRefused& refused) {
    if (!refused.ofAnotherKind()) throw ReadFailure{false, "Can't find " + kvr::excerpt(path)};
    throw ReadFailure{true, refused.what()};
  }
}

std::istringstream openOrFail(const std::string& path) {
  try {
    return std::istringstream(fileText(path, kElementTable));
  } catch (const ReadFailure& failure) {
    if (failure.badContent) KVR_THROW(std::invalid_argument, failure.message);
    KVR_THROW(std::runtime_error, failure.message);
  }
}

// One value per entry plus 0 at index 0, every number read times scale.
std::vector<double> readScaledNumbers(const std::string& path, double scale) {
  std::istringstream in = openOrFail(path);
  std::vector<double> values{0.0};
  double v;
  while (in >> v) values.push_back(v * scale);
  return values;
}

void requireOnePerElement(const std::vector<double>& values, size_t elementsPlusOne, const std::string& path) {
  if (values.size() < elementsPlusOne)
    KVR_THROW(std::invalid_argument, "PeriodicTable::load: " + kvr::excerpt(path) + " holds " +
                                         std::to_string(values.size() - 1) + " numbers for " +
                                         std::to_string(elementsPlusOne - 1) + " elements");
}

PeriodicTable::Data ffastRecord(const std::array<double, 6>& row, double atomicWeight) {
  const double wavelength = elements::wavelengthFromKeV(row[0]);
  const double k = elements::opticalConstantFactor(wavelength) / atomicWeight / elements::kTwoPi;
  return {row[1], row[2], 0.1 * row[3], 0.1 * row[4], 0.1 * row[5], k * row[2], k * row[1]};
}

// Above the form-factor range f1 has reached its high-energy limit (≈ Z): the last
// tabulated f1 gives δ/ρ, continuous at the splice; β follows from μ: β = μλ/4π.
PeriodicTable::Data xcomRecord(const std::array<float, 8>& record, double wavelength,
                               const PeriodicTable::Data& lastFfastRow, double atomicWeight) {
  const double photo = 0.1 * record[3];
  const double total = 0.1 * record[6];
  const double k = elements::opticalConstantFactor(wavelength) / atomicWeight / elements::kTwoPi;
  return {lastFfastRow.f1, lastFfastRow.f2, photo, total - photo, total,
          total * wavelength / (2.0 * elements::kTwoPi), k * lastFfastRow.f1};
}

// What reading one element's two files gives: its table, or the failure that
// load reports when it reaches that element.
struct ElementRead {
  std::map<double, PeriodicTable::Data> table;
  std::optional<ReadFailure> failure;
};

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The next number of [p, end) after white space, as a stream reads it (in
// any locale: the files are written with a decimal point); false when none.
bool nextNumber(const char*& p, const char* end, double& value) {
  while (p < end && isSpace(*p)) ++p;
  const char* start = p < end && *p == '+' ? p + 1 : p;
  const std::from_chars_result r = std::from_chars(start, end, value);
  if (r.ec != std::errc() || r.ptr == start) return false;
  p = r.ptr;
  return true;
}

// The FFAST rows of one element into its table; returns the last row (its f1
// and f2 carry on above the form-factor range).
std::optional<PeriodicTable::Data> readFfast(const std::string& path, double atomicWeight,
                                             std::map<double, PeriodicTable::Data>& table, double& maxEnergyKeV) {
  const std::string text = fileText(path, kElementTable);
  std::optional<PeriodicTable::Data> lastRow;
  const char* p = text.data();
  const char* const end = p + text.size();
  const auto lineEnd = [end](const char* from) { return std::find(from, end, '\n'); };
  p = lineEnd(p);  // the header
  for (int lineNumber = 2; p < end; ++lineNumber) {
    const char* line = p + 1;
    p = lineEnd(line);
    if (std::all_of(line, p, isSpace)) continue;
    std::array<double, 6> row{};
    const char* field = line;
    for (double& v : row)
      if (!nextNumber(field, p, v))
        throw ReadFailure{true, "PeriodicTable::load: " + kvr::excerpt(path) + " line " + std::to_string(lineNumber) +
                                    " holds fewer than six numbers"};
    maxEnergyKeV = std::max(maxEnergyKeV, row[0]);
    lastRow = ffastRecord(row, atomicWeight);
    table[elements::wavelengthFromKeV(row[0])] = *lastRow;
  }
  return lastRow;
}

// The XCOM files are little-endian whatever the machine.
template <class T>
T littleEndianAt(const std::string& bytes, size_t offset) {
  std::uint32_t bits = 0;
  for (size_t i = 0; i < sizeof(T); ++i) bits |= std::uint32_t(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
  T value;
  std::memcpy(&value, &bits, sizeof(T));
  return value;
}

// The XCOM rows of one element above its FFAST range, up to 10 MeV.
void readXcom(const std::string& path, int atomicNumber, double atomicWeight, double maxEnergyKeV,
              const std::optional<PeriodicTable::Data>& lastFfastRow, std::map<double, PeriodicTable::Data>& table) {
  const std::string bytes = fileText(path, kCrossSectionRecords);
  const ReadFailure cut{true, "PeriodicTable::load: " + kvr::excerpt(path) + " ends before its records do"};
  if (bytes.size() < 4) throw cut;
  const PeriodicTable::Data last = lastFfastRow.value_or(PeriodicTable::Data{double(atomicNumber), 0, 0, 0, 0, 0, 0});
  const std::int32_t count = littleEndianAt<std::int32_t>(bytes, 0);
  constexpr size_t kRecordBytes = 8 * sizeof(float);
  for (std::int32_t index = 0; index < count; ++index) {
    const size_t offset = 4 + static_cast<size_t>(index) * kRecordBytes;
    if (offset + kRecordBytes > bytes.size()) throw cut;
    std::array<float, 8> record;
    for (size_t k = 0; k < record.size(); ++k) record[k] = littleEndianAt<float>(bytes, offset + k * sizeof(float));
    const float energyKeV = static_cast<float>(record[0] * 1000.0);
    if (energyKeV < maxEnergyKeV) continue;
    if (energyKeV > kXcomMaxKeV) return;
    const double wavelength = elements::wavelengthFromKeV(energyKeV);
    table[wavelength] = xcomRecord(record, wavelength, last, atomicWeight);
  }
}

ElementRead readElement(const std::string& resourcesDir, int atomicNumber, double atomicWeight) {
  ElementRead read;
  const std::string number = std::to_string(atomicNumber);
  try {
    double maxEnergyKeV = 0;
    const auto lastRow =
        readFfast(resourcesDir + "/elements/FFASTCrossSections/" + number, atomicWeight, read.table, maxEnergyKeV);
    readXcom(resourcesDir + "/elements/XCOMCrossSections/" + number + ".bin", atomicNumber, atomicWeight,
             maxEnergyKeV, lastRow, read.table);
  } catch (const ReadFailure& failure) {
    read.failure = failure;
  }
  return read;
}

double largestPerDensityOf(const std::vector<std::map<double, PeriodicTable::Data>>& tables) {
  constexpr double twoPi = elements::kTwoPi;
  double largest = 0;
  for (const auto& table : tables)
    for (const auto& [wavelength, row] : table) {
      const double perDensity[] = {row.total, std::fabs(row.deltaOverDensity) * twoPi / wavelength,
                                   std::fabs(row.betaOverDensity) * 2 * twoPi / wavelength};
      for (const double value : perDensity) largest = std::max(largest, std::fabs(value));
    }
  return largest;
}

}  // namespace

void PeriodicTable::load(const std::string& resourcesDir) {
  KVR_LOG(debug) << "Load periodic table";
  names_.clear();
  symbols_.clear();
  atomicNumbers_.clear();
  tables_.clear();
  readAbbr(resourcesDir);
  const std::string weightPath = resourcesDir + "/elements/weight";
  weights_ = readScaledNumbers(weightPath, 0.001);
  const std::string densityPath = resourcesDir + "/elements/density";
  densities_ = readScaledNumbers(densityPath, 1000.0);
  requireOnePerElement(weights_, names_.size(), weightPath);
  requireOnePerElement(densities_, names_.size(), densityPath);

  // The elements' files are independent of each other: they are read at
  // once, in chunks that idle threads take; then, element by element and in
  // order, progress is reported and the first failure, if any, thrown.
  const size_t n1 = names_.size();
  std::vector<ElementRead> reads(n1);
  kvr::shareChunks(static_cast<int>(n1) - 1, kvr::threadsForNewTeam(), [&](int chunk) {
    const int z = chunk + 1;
    reads[static_cast<size_t>(z)] = readElement(resourcesDir, z, weights_[static_cast<size_t>(z)]);
  });
  tables_.emplace_back();
  for (size_t z = 1; z < n1; ++z) {
    tables_.emplace_back();
    if (progress_) progress_(static_cast<double>(z) * 100.0 / static_cast<double>(n1), symbols_[z]);
    ElementRead& read = reads[z];
    if (read.failure) {
      if (read.failure->badContent) KVR_THROW(std::invalid_argument, read.failure->message);
      KVR_THROW(std::runtime_error, read.failure->message);
    }
    tables_.back() = std::move(read.table);
  }
  largestPerDensity_ = largestPerDensityOf(tables_);
  loaded_ = true;
}

void PeriodicTable::readAbbr(const std::string& resourcesDir) {
  std::istringstream in = openOrFail(resourcesDir + "/elements/abbr");
  symbols_.push_back("empty");
  names_.push_back("empty");
  std::string symbol, name;
  for (int z = 1; z <= kMaxElements && in >> symbol && in >> name; ++z) {
    symbols_.push_back(symbol);
    names_.push_back(name);
    atomicNumbers_[symbol] = z;
    atomicNumbers_[name] = z;
  }
}
