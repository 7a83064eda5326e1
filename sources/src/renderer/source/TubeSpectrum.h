#pragma once
// X-ray tube source spectra from the tube tables: linear interpolation of the
// neighbouring records, the continuum term (E0 - E) / E with the exact tube
// voltage, and the absolute scaling by the tube current and the inverse square
// of the source-detector distance.

#include "SourceModels.h"
#include "TubeGrids.h"

#include <cstddef>
#include <string>
#include <vector>

struct TubeSetup {
  TubeKind kind = TubeKind::Reflection;
  double voltage = 0.0;         // V
  double anodeAngle = 0.0;      // degrees, reflection; truncated to whole degrees
  double anodeThickness = 0.0;  // micrometres, transmission
  std::string anode;            // table file name, e.g. "Tungsten"
  double current = 0.0;         // tube current, microamperes
  double distance = 0.0;        // source-detector distance, m
  std::string resourcesDir;     // resources folder, no trailing separator
};

// "<resourcesDir>/reflexionTube/<anode>" or ".../transmissionTube/<anode>".
std::string tubeTablePath(const TubeSetup& setup);

// The source curve of a tube: 2000 samples, 500 eV to 1000 keV in 500 eV steps,
// in photons per m2 and per s in each sample at the detector, before the
// voltage cut. Throws std::invalid_argument for a voltage, angle or thickness
// outside the table's grid, an anode name that is not a plain file name, a
// non-positive distance, or a table file that cannot be opened ("Can't open: "
// and the path). A table without emission gives a zero curve and flux 0.
SourceCurve tubeSpectrum(const TubeSetup& setup);

// Length that keeps the samples up to the first energy above the tube voltage
// (that sample included), or the whole length when none lies above it.
std::size_t voltageCutLength(const std::vector<float>& energies, float voltage);

// tubeSpectrum followed by the voltage cut of its curve.
SourceCurve cutTubeSpectrum(const TubeSetup& setup);
