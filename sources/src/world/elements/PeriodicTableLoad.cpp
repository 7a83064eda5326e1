// Reading of the element files of the resources folder (formats in
// tools/resources/generate_elements.py).

#include "ElementConstants.h"
#include "common/core/Errors.h"
#include "common/core/Log.h"
#include "PeriodicTable.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

constexpr int kMaxElements = 92;
constexpr float kXcomMaxKeV = 10000.0f;

std::ifstream openOrFail(const std::string& path, std::ios::openmode mode = std::ios::in) {
  std::ifstream in(path, mode);
  if (!in) KVR_THROW(std::runtime_error, "Can't find " + path);
  return in;
}

// One value per entry plus 0 at index 0, every number read times scale.
std::vector<double> readScaledNumbers(const std::string& path, double scale) {
  std::ifstream in = openOrFail(path);
  std::vector<double> values{0.0};
  double v;
  while (in >> v) values.push_back(v * scale);
  return values;
}

void requireOnePerElement(const std::vector<double>& values, size_t elementsPlusOne, const std::string& path) {
  if (values.size() < elementsPlusOne)
    KVR_THROW(std::invalid_argument, "PeriodicTable::load: " + path + " holds " + std::to_string(values.size() - 1) +
                                         " numbers for " + std::to_string(elementsPlusOne - 1) + " elements");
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

bool blankLine(const std::string& line) {
  return std::all_of(line.begin(), line.end(), [](unsigned char c) { return std::isspace(c); });
}

// The XCOM files are little-endian whatever the machine.
template <class T>
T readLittleEndian(std::istream& in) {
  unsigned char bytes[sizeof(T)];
  in.read(reinterpret_cast<char*>(bytes), sizeof(T));
  std::uint32_t bits = 0;
  for (size_t i = 0; i < sizeof(T); ++i) bits |= std::uint32_t(bytes[i]) << (8 * i);
  T value;
  std::memcpy(&value, &bits, sizeof(T));
  return value;
}

}  // namespace

void PeriodicTable::load(const std::string& resourcesDir) {
  KVR_LOG(info) << "Load periodic table";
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

  tables_.emplace_back();
  const size_t n1 = names_.size();
  for (size_t z = 1; z < n1; ++z) {
    tables_.emplace_back();
    if (progress_) progress_(static_cast<double>(z) * 100.0 / static_cast<double>(n1), symbols_[z]);
    const std::string number = std::to_string(z);
    double maxEnergyKeV = 0;
    const auto lastRow = readFfast(resourcesDir + "/elements/FFASTCrossSections/" + number, int(z), maxEnergyKeV);
    readXcom(resourcesDir + "/elements/XCOMCrossSections/" + number + ".bin", int(z), maxEnergyKeV, lastRow);
  }
  loaded_ = true;
}

void PeriodicTable::readAbbr(const std::string& resourcesDir) {
  std::ifstream in = openOrFail(resourcesDir + "/elements/abbr");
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

std::optional<PeriodicTable::Data> PeriodicTable::readFfast(const std::string& path, int atomicNumber,
                                                            double& maxEnergyKeV) {
  std::ifstream in = openOrFail(path);
  std::optional<Data> lastRow;
  std::string line;
  std::getline(in, line);  // header
  const double atomicWeight = weights_[atomicNumber];
  auto& table = tables_[atomicNumber];
  for (int lineNumber = 2; std::getline(in, line); ++lineNumber) {
    if (blankLine(line)) continue;
    std::istringstream fields(line);
    std::array<double, 6> row{};
    for (double& v : row) fields >> v;
    if (fields.fail())
      KVR_THROW(std::invalid_argument, "PeriodicTable::load: " + path + " line " + std::to_string(lineNumber) +
                                           " holds fewer than six numbers");
    maxEnergyKeV = std::max(maxEnergyKeV, row[0]);
    lastRow = ffastRecord(row, atomicWeight);
    table[elements::wavelengthFromKeV(row[0])] = *lastRow;
  }
  return lastRow;
}

void PeriodicTable::readXcom(const std::string& path, int atomicNumber, double maxEnergyKeV,
                             const std::optional<Data>& lastFfastRow) {
  std::ifstream in = openOrFail(path, std::ios::in | std::ios::binary);
  auto& table = tables_[atomicNumber];
  const Data last = lastFfastRow.value_or(Data{double(atomicNumber), 0, 0, 0, 0, 0, 0});
  const double atomicWeight = weights_[atomicNumber];
  const std::int32_t count = readLittleEndian<std::int32_t>(in);
  for (std::int32_t index = 0; in && index < count; ++index) {
    std::array<float, 8> record;
    for (float& v : record) v = readLittleEndian<float>(in);
    if (!in) break;
    const float energyKeV = static_cast<float>(record[0] * 1000.0);
    if (energyKeV < maxEnergyKeV) continue;
    if (energyKeV > kXcomMaxKeV) return;
    const double wavelength = elements::wavelengthFromKeV(energyKeV);
    table[wavelength] = xcomRecord(record, wavelength, last, atomicWeight);
  }
  if (!in) KVR_THROW(std::invalid_argument, "PeriodicTable::load: " + path + " ends before its records do");
}
