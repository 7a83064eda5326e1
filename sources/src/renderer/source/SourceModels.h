#pragma once
// Source spectrum models that take plain parameters: tabulated spectra chosen
// by the gap, and the monochromatic line. Each model replaces the whole curve,
// so a failed or repeated initialisation never shows a previous curve.

#include <cstddef>
#include <string>
#include <vector>

struct SourceData;

// The source side of a spectrum: energy grid (eV), photons per m2 and per s in
// each sample at the detector, and their sum.
struct SourceCurve {
  std::vector<float> energies;
  std::vector<float> spectrum;
  float flux = 0.f;
};

// Column of a tabulated file for a gap: the first of the largest parameters not
// above the gap, else the first of the smallest above it (no interpolation).
// Throws std::runtime_error "Source spectrum couldn't be built." when there is
// no column or the gap is not a number.
std::size_t chooseGapColumn(const std::vector<float>& gaps, double gap);

// Chosen column times `multiplier` (storage-ring current, mA) on the file's own
// energy grid; no distance scaling and no voltage cut.
SourceCurve tabulatedSpectrum(const SourceData& data, double gap, double multiplier);
// The same for the spectra file `name` of the resources folder.
SourceCurve tabulatedSpectrum(const std::string& name, const std::string& resourcesDir, double gap,
                              double multiplier);

// Gaussian line of centre `energy` and standard deviation `sigma` (eV) on 1000
// bin centres covering 0 to energy + 10 sigma, normalised to the flux
// multiplier * 1e9 / distance^2 (multiplier: 1e9 photons per s per sr;
// distance: source-detector, m). A zero width, or a line narrower than the
// bins, puts the whole flux into one sample; with sigma 0 the bins are chosen
// so that the last bin centre is the line energy.
SourceCurve monochromaticSpectrum(double energy, double sigma, double multiplier, double distance);

// Throws std::invalid_argument unless the source-detector distance is positive.
void requirePositiveDistance(const std::string& operation, double distance);
