// The console's words for each state a projections folder can be in.

#include "runs/SeriesText.h"

#include "runs/SeriesTextCases_test.h"

#include <gtest/gtest.h>

namespace {

using runs::test::SeriesTextCase;

class SeriesText : public ::testing::TestWithParam<SeriesTextCase> {};

TEST_P(SeriesText, SaysTheStateInEnglish) {
  // A case whose make leaves kind, started or source alone is judged with stateOf's NotOneRun,
  // 14:02 and 80 kV.
  EXPECT_EQ(runs::seriesStateText(runs::test::stateOf(GetParam())), GetParam().english);
}

// The names become test names, so each must be unique in its table and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(States, SeriesText, ::testing::ValuesIn(runs::test::seriesTextCases()),
                         [](const ::testing::TestParamInfo<SeriesTextCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

using runs::test::NoSeriesTextCase;

class NoSeriesText : public ::testing::TestWithParam<NoSeriesTextCase> {};

TEST_P(NoSeriesText, SaysWhatToDoInEnglish) {
  // The expected text is joined from two parts: AnInterruptedRun's ends with "interrupted." and
  // gains " Run the acquisition again.", while a Then::Nothing case stands as written.
  EXPECT_EQ(runs::noSeriesText(runs::test::noSeriesOf(GetParam())), runs::test::englishOf(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Refusals, NoSeriesText, ::testing::ValuesIn(runs::test::noSeriesTextCases()),
                         [](const ::testing::TestParamInfo<NoSeriesTextCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
