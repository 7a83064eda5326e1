/*
 * Finds bin tables for a voltage and a second parameter by locating both on their grids, fetching
 * the one, two or four surrounding records and blending them bin by bin. Records are addressed by
 * position, voltage index first, so reads may come in any order. They share one stream, and each
 * read moves its position and resets its error flags.
 */
#include "TubeTable.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Explicit little-endian decoding keeps the tables portable across hosts.
float littleEndianFloat(const unsigned char* bytes) {
  const std::uint32_t bits = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                             std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24;
  float value = 0.f;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

TubeRecord blend(const TubeRecord& lower, const TubeRecord& upper, int x0, int x1, int position) {
  TubeRecord out;
  for (int k = 0; k < kTubeBins; ++k) {
    out.c[k] = tubeInterpolate(float(x0), float(x1), lower.c[k], upper.c[k], position);
    out.l[k] = tubeInterpolate(float(x0), float(x1), lower.l[k], upper.l[k], position);
  }
  return out;
}

}  // namespace

TubeRecord readTubeRecord(std::istream& file, std::size_t index) {
  std::vector<unsigned char> bytes(kTubeRecordBytes, 0);
  // A short read leaves the fail flag set, and seekg does nothing on a failed stream. Clearing
  // first lets this read work after an earlier one ran out; clearing again below hands the stream
  // back usable.
  file.clear();
  if (file.seekg(std::streamoff(index * kTubeRecordBytes), std::ios::beg))
    file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  file.clear();
  TubeRecord record;
  for (int k = 0; k < kTubeBins; ++k) {
    record.c[k] = littleEndianFloat(&bytes[4 * k]);
    record.l[k] = littleEndianFloat(&bytes[4 * (kTubeBins + k)]);
  }
  return record;
}

float tubeInterpolate(float x0, float x1, float y0, float y1, int x) {
  // x0 and x1 must differ, or this divides by zero; interpolatedTubeRecord blends only along a
  // parameter that lies off its grid.
  return (y1 - y0) / (x1 - x0) * (float(x) - x0) + y0;
}

TubeRecord interpolatedTubeRecord(std::istream& file, TubeKind kind, float kV, float second) {
  const std::vector<int>& kvGrid = tubeVoltagesKv(kind);
  const std::vector<int>& secondGrid = tubeSecondGrid(kind);
  const GridBracket v = locateOnGrid(kvGrid, kV);
  const GridBracket s = locateOnGrid(secondGrid, second);
  const std::size_t m = secondGrid.size();
  auto record = [&](int vi, int si) { return readTubeRecord(file, std::size_t(vi) * m + std::size_t(si)); };
  // Brackets come from the full value, positions from the truncated one. Grid values are integers,
  // so truncation cannot drop below the lower neighbour, but it can land on it: 2.5 between 2 and
  // a larger value gives position 2, and the upper record gets weight zero.
  const int kvPosition = int(std::trunc(kV));
  const int secondPosition = int(std::trunc(second));

  if (v.onGrid() && s.onGrid()) return record(v.lower, s.lower);
  if (v.onGrid())
    return blend(record(v.lower, s.lower), record(v.lower, s.upper), secondGrid[s.lower], secondGrid[s.upper],
                 secondPosition);
  // With the second parameter on its grid this is already the result, which relies on s.upper then
  // being the matched index.
  const TubeRecord alongUpper = blend(record(v.lower, s.upper), record(v.upper, s.upper), kvGrid[v.lower],
                                      kvGrid[v.upper], kvPosition);
  if (s.onGrid()) return alongUpper;
  const TubeRecord alongLower = blend(record(v.lower, s.lower), record(v.upper, s.lower), kvGrid[v.lower],
                                      kvGrid[v.upper], kvPosition);
  return blend(alongLower, alongUpper, secondGrid[s.lower], secondGrid[s.upper], secondPosition);
}
