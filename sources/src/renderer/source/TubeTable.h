#pragma once
// Records of a tube table file. The file is a sequence of records without a
// header; record r = v * m + s holds the tables of voltage index v and
// second-parameter index s (m: size of the second grid): 2001 little-endian
// float32 continuum coefficients C, then 2001 float32 additive terms L, on the
// energy bins 0.5 k keV. The emission of bin k at tube voltage E0 (kV) is
// max(0, C[k] (E0 - E) / E + L[k]) with E = 0.5 k keV.

#include "TubeGrids.h"

#include <cstddef>
#include <istream>
#include <vector>

constexpr int kTubeBins = 2001;
constexpr std::size_t kTubeRecordBytes = 2 * kTubeBins * 4;

struct TubeRecord {
  std::vector<float> c = std::vector<float>(kTubeBins, 0.f);
  std::vector<float> l = std::vector<float>(kTubeBins, 0.f);
};

// Reads record `index`; what the stream does not provide stays zero.
TubeRecord readTubeRecord(std::istream& file, std::size_t index);

// (y1 - y0) / (x1 - x0) * (x - x0) + y0, in single precision in that order.
float tubeInterpolate(float x0, float x1, float y0, float y1, int x);

// Bin tables of a set-up from its 1, 2 or 4 neighbouring records, interpolated
// linearly along each grid. The interpolation positions are the parameters
// truncated to whole kV, degrees or micrometres. Both parameters must lie within
// their grids.
TubeRecord interpolatedTubeRecord(std::istream& file, TubeKind kind, float kV, float second);
