/*
 * Holds the voltage and second-parameter grids of both tube kinds and finds where a value falls on
 * them. The published ranges come from the grid ends, and locateOnGrid returns the pair of indices
 * between which a caller can interpolate. Both uses need the grids in ascending order.
 */
#include "TubeGrids.h"

#include "common/core/Errors.h"

namespace {

const std::vector<int> kReflectionKv = {20,  21,  23,  25,  27,  29,  32,  34,  37,  41,  44,  48,  52,
                                        56,  61,  66,  71,  77,  84,  91,  98,  106, 115, 125, 135, 147,
                                        159, 172, 187, 202, 219, 237, 257, 278, 301, 327, 354, 383, 415,
                                        450, 487, 527, 571, 619, 670, 726, 787, 852, 923, 1000};
const std::vector<int> kReflectionAngles = {5, 10, 15, 20, 25, 30};
// The transmission grid holds 250 kV, the reflection grid does not.
const std::vector<int> kTransmissionKv = {2,   4,   6,   8,   10,  12,  14,  16,  18,  20,  21,
                                          23,  25,  27,  29,  32,  34,  37,  41,  44,  48,  52,
                                          56,  61,  66,  71,  77,  84,  91,  98,  106, 115, 125,
                                          135, 147, 159, 172, 187, 202, 219, 237, 250, 257, 278};
const std::vector<int> kTransmissionUm = {1, 2, 3, 5, 7, 10, 15, 20, 30, 50, 100};

}  // namespace

const std::vector<int>& tubeVoltagesKv(TubeKind kind) {
  return kind == TubeKind::Reflection ? kReflectionKv : kTransmissionKv;
}

const std::vector<int>& tubeSecondGrid(TubeKind kind) {
  return kind == TubeKind::Reflection ? kReflectionAngles : kTransmissionUm;
}

const char* tubeFolder(TubeKind kind) {
  return kind == TubeKind::Reflection ? "reflexionTube" : "transmissionTube";
}

TubeRanges tubeRanges(TubeKind kind) {
  const std::vector<int>& kv = tubeVoltagesKv(kind);
  const std::vector<int>& second = tubeSecondGrid(kind);
  // The voltage grid is in kV and the range in volts: 20 to 1000 becomes 20000 to 1000000. The
  // second parameter keeps its unit.
  return {kv.front() * 1000.0, kv.back() * 1000.0, double(second.front()), double(second.back())};
}

GridBracket locateOnGrid(const std::vector<int>& grid, float value) {
  // Negating the test makes NaN fail as well.
  if (grid.empty() || !(value >= float(grid.front()) && value <= float(grid.back())))
    KVR_THROW(std::invalid_argument, "locateOnGrid: value " + std::to_string(value) + " is outside the grid");
  GridBracket bracket;
  for (int i = 0; i < int(grid.size()); ++i) {
    // An exact hit gives equal indices, so the last grid value never yields an upper index past
    // the end.
    if (float(grid[i]) == value) return {i, i};
    if (float(grid[i]) < value) bracket.lower = i;
  }
  // The value is now strictly between two grid values, so lower + 1 exists. On the angle grid, 12
  // stops at index 1 (10 degrees) and gives {1, 2}.
  bracket.upper = bracket.lower + 1;
  return bracket;
}
