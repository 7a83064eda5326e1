#pragma once
// Dispatch of the source spectrum on the source type, on plain parameters:
// 0 tabulated spectra chosen by the gap, 1 and 2 reflection tube, 3
// transmission tube, 4 monochromatic line. Any other type has no model.

#include "SourceModels.h"
#include "TubeGrids.h"

#include <optional>
#include <string>

// The source fields that enter the spectrum (same names and units as the
// project's source record: volts, degrees, micrometres, eV).
struct SourceParameters {
  int type = 1;
  std::string name;           // type 0: file of the resources' "spectrums" folder
  double gap = 0.0;           // type 0: column choice
  double multiplier = 0.0;    // mA (type 0), uA (types 1-3), 1e9 photons/s/sr (type 4)
  double voltage = 0.0;       // types 1-3
  std::string anodeCompound;  // types 1-3: table file name
  double anodeAngle = 0.0;    // types 1, 2
  double anodeThickness = 0.0;  // type 3
  double energy = 0.0;        // type 4: line centre
  double sigmaEnergy = 0.0;   // type 4: line standard deviation
};

bool hasSourceModel(int type);

// The tube whose tables serve a source type, if any (types 1 to 3).
std::optional<TubeKind> tubeKindOf(int type);

// The source curve of a type with a model, after the voltage cut for tubes;
// std::nullopt for a type without model. distance is the source-detector
// distance (m). Throws what the models throw.
std::optional<SourceCurve> sourceCurve(const SourceParameters& source, double distance,
                                       const std::string& resourcesDir);
