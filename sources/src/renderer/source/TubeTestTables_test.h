#pragma once
// Tube tables written by the tests, in the file layout of the program.

#include "TubeTable.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace kvr::test {

// Bytes of a table of `records` records whose values are given per record and bin.
inline std::string tubeTableBytes(std::size_t records, const std::function<float(std::size_t, int)>& c,
                                  const std::function<float(std::size_t, int)>& l) {
  std::string bytes;
  bytes.reserve(records * kTubeRecordBytes);
  auto put = [&bytes](float value) {
    unsigned char b[4];
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(bits >> (8 * i));
    bytes.append(reinterpret_cast<char*>(b), 4);
  };
  for (std::size_t r = 0; r < records; ++r) {
    for (int k = 0; k < kTubeBins; ++k) put(c(r, k));
    for (int k = 0; k < kTubeBins; ++k) put(l(r, k));
  }
  return bytes;
}

inline std::size_t tubeRecordCount(TubeKind kind) {
  return tubeVoltagesKv(kind).size() * tubeSecondGrid(kind).size();
}

// Each record tells its index: C is the index in every bin, L is 1 in the bin of
// the index and 0 elsewhere, so the interpolated L shows every record's weight.
inline std::string indexedTubeTable(TubeKind kind) {
  return tubeTableBytes(
      tubeRecordCount(kind), [](std::size_t r, int) { return float(r); },
      [](std::size_t r, int k) { return std::size_t(k) == r ? 1.f : 0.f; });
}

// C = 1 and L = 0 everywhere: the emission is the bare continuum term.
inline std::string continuumTubeTable(TubeKind kind) {
  return tubeTableBytes(
      tubeRecordCount(kind), [](std::size_t, int) { return 1.f; }, [](std::size_t, int) { return 0.f; });
}

}  // namespace kvr::test
