/*
 * Checks record reading, interpolation and grid lookup on tables held in memory. The interpolation
 * cases use a table whose records encode their own index, so the output itself shows which records
 * were blended and with what weight. The remaining tests cover a file that ends inside a record
 * and the limits of the grids.
 */
#include "TubeTable.h"

#include "TubeTestTables_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

namespace {

using kvr::test::indexedTubeTable;

struct InterpolationCase {
  const char* label;
  TubeKind kind;
  float kV;
  float second;
  // Bins absent from this map are expected to be zero, so a record read by mistake fails the case
  // as well.
  std::map<int, float> weights;  // record index -> weight
};

class TubeInterpolation : public ::testing::TestWithParam<InterpolationCase> {};

TEST_P(TubeInterpolation, ReadsTheNeighbouringRecordsWithTheirWeights) {
  const InterpolationCase& p = GetParam();
  std::istringstream file(indexedTubeTable(p.kind));
  const TubeRecord record = interpolatedTubeRecord(file, p.kind, p.kV, p.second);
  // C equals the record index in all bins, so its interpolated value is the weighted mean index:
  // 121 * 0.45 + 122 * 0.3 + 127 * 0.15 + 128 * 0.1 = 122.9 for the first case. Any bin would do
  // for that check.
  float meanIndex = 0.f;
  // This works because the tables have fewer records (300 and 484) than bins (2001), which gives
  // each record a bin of its own.
  for (int k = 0; k < kTubeBins; ++k) {
    const auto w = p.weights.find(k);
    const float expected = w == p.weights.end() ? 0.f : w->second;
    EXPECT_TRUE(std::fabs(record.l[k] - expected) < 1e-6f) << "record " << k << ": " << record.l[k];
    if (w != p.weights.end()) meanIndex += w->first * w->second;
  }
  EXPECT_TRUE(std::fabs(record.c[1000] - meanIndex) < 1e-3f) << record.c[1000];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TubeInterpolation,
    ::testing::Values(
        // 100 kV between 98 and 106 (indices 20, 21), 12 degrees between 10 and 15.
        InterpolationCase{"fourRecords", TubeKind::Reflection, 100.f, 12.f,
                          {{121, 0.45f}, {122, 0.3f}, {127, 0.15f}, {128, 0.1f}}},
        InterpolationCase{"firstRecord", TubeKind::Reflection, 20.f, 5.f, {{0, 1.f}}},
        InterpolationCase{"lastRecord", TubeKind::Reflection, 1000.f, 30.f, {{299, 1.f}}},
        // Position truncated to 50 kV: halfway between 48 and 52.
        InterpolationCase{"truncatedVoltage", TubeKind::Reflection, 50.5f, 5.f, {{66, 0.5f}, {72, 0.5f}}},
        InterpolationCase{"angleOnly", TubeKind::Reflection, 98.f, 12.f, {{121, 0.6f}, {122, 0.4f}}},
        InterpolationCase{"reflection250kV", TubeKind::Reflection, 250.f, 10.f, {{187, 0.35f}, {193, 0.65f}}},
        // 250 kV is a transmission grid value; 2.5 um has position 2.
        InterpolationCase{"truncatedThickness", TubeKind::Transmission, 250.f, 2.5f, {{452, 1.f}}},
        InterpolationCase{"transmissionVoltage", TubeKind::Transmission, 100.f, 10.f, {{324, 0.75f}, {335, 0.25f}}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(TubeRecordRead, ShortFileLeavesTheMissingValuesZero) {
  // Keeps records 0 to 2 whole and only the first ten C values of record 3, so the cut falls
  // between c[9] and c[10].
  std::string bytes = indexedTubeTable(TubeKind::Reflection).substr(0, 3 * kTubeRecordBytes + 4 * 10);
  std::istringstream file(bytes);
  const TubeRecord second = readTubeRecord(file, 2);
  EXPECT_EQ(second.c[5], 2.f);
  EXPECT_EQ(second.l[2], 1.f);
  const TubeRecord partial = readTubeRecord(file, 3);
  EXPECT_EQ(partial.c[9], 3.f);
  EXPECT_EQ(partial.c[10], 0.f);
  const TubeRecord beyond = readTubeRecord(file, 200);
  EXPECT_EQ(beyond.c[0], 0.f);
  EXPECT_EQ(readTubeRecord(file, 1).c[0], 1.f);  // the stream recovers after a short read
}

TEST(TubeGrid, LocatesGridValuesAndNeighbours) {
  const std::vector<int>& kv = tubeVoltagesKv(TubeKind::Reflection);
  EXPECT_EQ(kv.size(), 50u);
  EXPECT_EQ(tubeVoltagesKv(TubeKind::Transmission).size(), 44u);
  EXPECT_EQ(tubeSecondGrid(TubeKind::Transmission).size(), 11u);
  // The last grid value must count as on the grid, with index size - 1, not as out of range.
  const GridBracket at = locateOnGrid(kv, 1000.f);
  EXPECT_TRUE(at.onGrid());
  EXPECT_EQ(at.lower, 49);
  const GridBracket between = locateOnGrid(kv, 20.5f);
  EXPECT_EQ(between.lower, 0);
  EXPECT_EQ(between.upper, 1);
  // Values outside the grid are refused, not clamped to the nearest end.
  EXPECT_THROW(locateOnGrid(kv, 19.9f), std::invalid_argument);
}

TEST(TubeGrid, RangesAreTheGridEndsInVoltsDegreesAndMicrometres) {
  // Voltages are scaled from the grid's kV to volts, 20 becoming 20000, while the second parameter
  // keeps its grid unit.
  const TubeRanges r = tubeRanges(TubeKind::Reflection);
  EXPECT_EQ(r.minVoltage, 20000.0);
  EXPECT_EQ(r.maxVoltage, 1000000.0);
  EXPECT_EQ(r.minSecond, 5.0);
  EXPECT_EQ(r.maxSecond, 30.0);
  const TubeRanges t = tubeRanges(TubeKind::Transmission);
  EXPECT_EQ(t.minVoltage, 2000.0);
  EXPECT_EQ(t.maxVoltage, 278000.0);
  EXPECT_EQ(t.minSecond, 1.0);
  EXPECT_EQ(t.maxSecond, 100.0);
}

}  // namespace
