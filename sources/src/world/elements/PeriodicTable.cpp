/*
 * Answers lookups on the element tables that load fills: a symbol or name is turned into an atomic
 * number, which then indexes parallel vectors of weights, densities, names, symbols and spectra.
 * Index 0 is a placeholder, so the atomic number is used as the index without an offset. Spectra
 * are maps sorted by wavelength, and both interpolation and the common energy range rely on that
 * order. Until a load has filled the vectors, the bounds checks make the indexed lookups throw.
 */
#include "PeriodicTable.h"

#include "common/core/Errors.h"
#include "ElementConstants.h"

#include <algorithm>
#include <iterator>

PeriodicTable& PeriodicTable::getInstance(bool mustBeLoaded) {
  // The caller that performs the load must pass false, since loaded_ is still unset then and true
  // would throw.
  static PeriodicTable instance;
  if (mustBeLoaded && !instance.loaded_)
    KVR_THROW(std::runtime_error,
              "PeriodicTable::getInstance: the element tables are used before they are loaded (load them first).");
  return instance;
}

void PeriodicTable::setProgressCallback(ProgressCallback callback) { progress_ = std::move(callback); }

int PeriodicTable::getAtomicNumber(const std::string& symbolOrName) const {
  // Symbols and full names share this map, so "Pb" and "Lead" both give 82.
  const auto it = atomicNumbers_.find(symbolOrName);
  return it == atomicNumbers_.end() ? -1 : it->second;
}

bool PeriodicTable::isElement(const std::string& symbolOrName) const {
  return atomicNumbers_.count(symbolOrName) > 0;
}

double PeriodicTable::weight(int atomicNumber) const {
  // Zero passes here, unlike in name and symbol, and yields the placeholder 0.0 once loaded; the
  // -1 of an unknown symbol throws.
  if (atomicNumber < 0 || static_cast<size_t>(atomicNumber) >= weights_.size())
    KVR_THROW(std::out_of_range, "wrong atomicNumber");
  return weights_[atomicNumber];
}

double PeriodicTable::density(int atomicNumber) const {
  if (atomicNumber < 0 || static_cast<size_t>(atomicNumber) >= densities_.size())
    KVR_THROW(std::out_of_range, "wrong atomicNumber");
  return densities_[atomicNumber];
}

std::string PeriodicTable::name(int atomicNumber) const {
  if (atomicNumber <= 0 || static_cast<size_t>(atomicNumber) >= names_.size())
    KVR_THROW(std::invalid_argument, "wrong atomic number");
  return names_[atomicNumber];
}

std::string PeriodicTable::symbol(int atomicNumber) const {
  if (atomicNumber <= 0 || static_cast<size_t>(atomicNumber) >= symbols_.size())
    KVR_THROW(std::invalid_argument, "wrong atomic number");
  return symbols_[atomicNumber];
}

namespace {

PeriodicTable::Data blend(const PeriodicTable::Data& a, const PeriodicTable::Data& b, double t) {
  // With t above 1 this extrapolates: values 10 and 20 at t = 1.5 give 25.
  const auto mix = [t](double x, double y) { return (1.0 - t) * x + t * y; };
  return {mix(a.f1, b.f1),
          mix(a.f2, b.f2),
          mix(a.photoelectric, b.photoelectric),
          mix(a.scattering, b.scattering),
          mix(a.total, b.total),
          mix(a.betaOverDensity, b.betaOverDensity),
          mix(a.deltaOverDensity, b.deltaOverDensity)};
}

}  // namespace

PeriodicTable::Data PeriodicTable::spectrum(int atomicNumber, double wavelength) const {
  if (atomicNumber <= 0 || static_cast<size_t>(atomicNumber) >= tables_.size())
    KVR_THROW(std::invalid_argument, "Invalid atomic number");
  const auto& table = tables_[atomicNumber];
  if (table.empty())
    KVR_THROW(std::runtime_error,
              "PeriodicTable::spectrum: no cross-section data for element " + std::to_string(atomicNumber));
  auto upper = table.lower_bound(wavelength);
  // Past the longest wavelength the last two rows are used, so t exceeds 1.
  if (upper == table.end()) upper = std::prev(table.end());
  const auto lower = upper == table.begin() ? upper : std::prev(upper);
  const double span = upper->first - lower->first;
  // A zero span means both iterators are the same row, at or below the shortest wavelength or in a
  // one-row table; returning it avoids dividing by zero.
  if (!(span > 0)) return lower->second;
  return blend(lower->second, upper->second, (wavelength - lower->first) / span);
}

std::pair<double, double> PeriodicTable::energyRange() const {
  // Keys are wavelengths: the longest is the lowest energy.
  double longest = 0, shortest = 0;
  bool any = false;
  for (const auto& table : tables_) {
    if (table.empty()) continue;
    const double low = table.begin()->first, high = table.rbegin()->first;
    // Narrows to the overlap: tables spanning 1 to 10 and 2 to 8 leave 2 to 8.
    longest = any ? std::min(longest, high) : high;
    shortest = any ? std::max(shortest, low) : low;
    any = true;
  }
  if (!any) return {0.0, 0.0};
  return {elements::eVFromWavelength(longest), elements::eVFromWavelength(shortest)};
}

PeriodicTable::Data PeriodicTable::spectrum(const std::string& symbolOrName, double wavelength) const {
  // An unknown symbol arrives as -1 and throws std::invalid_argument.
  return spectrum(getAtomicNumber(symbolOrName), wavelength);
}
