#pragma once
// Fixed grids of the X-ray tube tables: tube voltages (kV) and, per voltage,
// anode angles (degrees, reflection tube) or target thicknesses (micrometres,
// transmission tube), the "second parameter" below.

#include <string>
#include <vector>

enum class TubeKind { Reflection, Transmission };

const std::vector<int>& tubeVoltagesKv(TubeKind kind);
const std::vector<int>& tubeSecondGrid(TubeKind kind);
// "reflexionTube" or "transmissionTube": the table folder of the resources.
const char* tubeFolder(TubeKind kind);

// Valid ranges published to the source editor: volts and degrees or micrometres.
struct TubeRanges {
  double minVoltage = 0.0;
  double maxVoltage = 0.0;
  double minSecond = 0.0;
  double maxSecond = 0.0;
};
TubeRanges tubeRanges(TubeKind kind);

// Where a value sits on a grid: both indices equal when it is a grid value
// (compared as 32-bit floats), else the nearest grid values below and above.
// The value must lie within the grid.
struct GridBracket {
  int lower = 0;
  int upper = 0;
  bool onGrid() const { return lower == upper; }
};
GridBracket locateOnGrid(const std::vector<int>& grid, float value);
