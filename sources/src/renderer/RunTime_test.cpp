/*
 * Checks the duration text, the summing of step times across threads and the layout of the summary
 * block, which is read back through a log capture. The expected strings are exact, including tabs
 * and the header's leading line break, so a change of format has to be made here too.
 */
#include "RunTime.h"

#include "common/core/Log.h"

#include <gtest/gtest.h>

namespace {

struct DurationCase {
  double ms;
  const char* text;
};

class FormatDuration : public ::testing::TestWithParam<DurationCase> {};

TEST_P(FormatDuration, WritesUnitsFromTheLargestNonZeroOne) {
  EXPECT_EQ(formatDuration(GetParam().ms), GetParam().text);
}

// 500.9 shows that a fraction is cut, not rounded; 61001 splits into 60000 + 1000 + 1; 86400000
// keeps the zero units below the day.
INSTANTIATE_TEST_SUITE_P(Durations, FormatDuration,
                         ::testing::Values(DurationCase{0, "0 ms"}, DurationCase{500, "500 ms"},
                                           DurationCase{500.9, "500 ms"}, DurationCase{1000, "1 s 0 ms"},
                                           DurationCase{61001, "1 m 1 s 1 ms"},
                                           DurationCase{3600000, "1 h 0 m 0 s 0 ms"},
                                           DurationCase{90061001, "1 d 1 h 1 m 1 s 1 ms"},
                                           DurationCase{86400000, "1 d 0 h 0 m 0 s 0 ms"}));

TEST(AddRunTime, SumsConcurrentAdditionsPerStep) {
  RunTimeTable table;
#pragma omp parallel for num_threads(4)
  // Alternating keys make the threads compete for both entries, first insertion included. Each key
  // gets 500 additions of 1.0, which double sums exactly in whatever order, so the results can be
  // compared with ==.
  for (int i = 0; i < 1000; ++i) addRunTime(table, i % 2 ? "odd" : "even", 1.0);
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(table["odd"], 500.0);
  EXPECT_EQ(table["even"], 500.0);
}

TEST(RunTimeSummary, ListsTheStepsInByteOrderBetweenHeaderAndRule) {
  const RunTimeTable table{{"Saving separated components", 1},
                           {"2. Init images", 2},
                           {"16. Total runtime", 61001},
                           {"10. Computing final intensity (with noise if enabled)", 4},
                           {"1. Init noise", 5}};
  // The block is logged at debug severity, so that level has to be on for the sink to receive it.
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);
  kvr::log::CaptureSink sink;
  logRunTimeSummary(table, false);
  std::vector<std::string> lines;
  for (const auto& r : sink.records()) lines.push_back(r.message);
  // The order is that of characters, not numbers: "1." precedes "10." because '.' sorts before
  // '0', "16." precedes "2.", and letters follow digits.
  const std::vector<std::string> expected{"\n============ RUN TIME SUMMARY CPU ============",
                                          "\t1. Init noise\t5 ms",
                                          "\t10. Computing final intensity (with noise if enabled)\t4 ms",
                                          "\t16. Total runtime\t1 m 1 s 1 ms",
                                          "\t2. Init images\t2 ms",
                                          "\tSaving separated components\t1 ms",
                                          "=============================================="};
  EXPECT_EQ(lines, expected);
  sink.clear();
  // A table without steps still gets its header.
  logRunTimeSummary({}, true);
  EXPECT_TRUE(sink.contains("============ RUN TIME SUMMARY GPU ============"));
}

}  // namespace
