#include "ConsoleProgress.h"
#include "MatrixList.h"

#include "common/testsupport/LimitedChild.h"
#include "common/testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

TEST(ConsoleProgress, PrintsAtMostEveryHalfSecondAndAccumulatesPrintedTimes) {
  std::ostringstream out;
  const auto t0 = ConsoleProgress::Clock::time_point{};
  ConsoleProgress progress(out, t0);
  progress.report(0, 1, 3, 2.0, 0, t0 + 100ms);  // too early after set-up
  EXPECT_EQ(out.str(), "");
  progress.report(0, 1, 3, 2.0, 0, t0 + 600ms);
  EXPECT_EQ(out.str(), "\rComputing projections - Progress:  33 %  sampled image time 2 s");
  progress.report(0, 2, 3, 5.0, 0, t0 + 900ms);  // skipped, its time not added
  progress.report(0, 1, 1, 0.5, 2, t0 + 1200ms);
  EXPECT_EQ(out.str(),
            "\rComputing projections - Progress:  33 %  sampled image time 2 s"
            "\rComputing dark images - Progress: 100 %  sampled image time 2.5 s");
  EXPECT_DOUBLE_EQ(progress.accumulatedRunTime(), 2.5);
}

TEST(ConsoleProgress, StepTexts) {
  std::ostringstream out;
  const auto t0 = ConsoleProgress::Clock::time_point{};
  ConsoleProgress progress(out, t0);
  progress.report(0, 1, 40, 1, 1, t0 + 1s);
  EXPECT_EQ(out.str(), "\rComputing reference images - Progress:   2 %  sampled image time 1 s");
  out.str("");
  progress.report(0, 1, 40, 1, 7, t0 + 2s);
  EXPECT_EQ(out.str(), "\rProgress:   2 %  sampled image time 2 s");
}

class MatrixListFile : public ::testing::Test {
protected:
  kvr::test::TempDir dir;
  std::vector<glm::dmat4> read(const std::string& text, MatrixKind kind = MatrixKind::scene) {
    kvr::test::writeFile(dir.file("m.txt"), text);
    return readMatrixList(dir.file("m.txt"), kind);
  }
};

TEST_F(MatrixListFile, RowByRowAndRefusesWhatItCannotRead) {
  const std::string line = "1 2 3 4 5 1 7 8 9 10 1 12 13 14 15 1\n";
  const auto m = read(line + line + "\n \n");
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0][1][0], 2.0);   // row 0, column 1
  EXPECT_EQ(m[0][0][1], 5.0);   // row 1, column 0
  EXPECT_EQ(m[0][3][2], 12.0);  // row 2, column 3
  // Faults are refused, never read as the matrices before them (the cases
  // with their messages are the console program's tests).
  const std::string faults[] = {line + "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\n" + line, "\n" + line, "a 2 3\n", "",
                                "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17\n"};
  for (const std::string& bad : faults)
    EXPECT_THROW(read(bad), std::invalid_argument) << bad;
  EXPECT_THROW(readMatrixList(dir.file("missing.txt"), MatrixKind::scene), std::invalid_argument);
}

// Blank lines are no matrices to make room for: a file of millions of them
// is refused as holding none, under a memory limit far below what a matrix
// per line would take.
TEST_F(MatrixListFile, BlankLinesHoldNoMatrixWhateverTheMemoryLimit) {
  std::string blanks;
  for (int i = 0; i < 4'000'000; ++i) blanks += i % 2 ? " \n" : "\n";
  kvr::test::writeFile(dir.file("blank.txt"), blanks);
  const kvr::test::ChildEnd end = kvr::test::runWorkInChild(
      [&] {
        readMatrixList(dir.file("blank.txt"), MatrixKind::scene);
        return std::string("read");
      },
      {0, std::uint64_t(64) << 20});
  ASSERT_TRUE(end.inTime);
  EXPECT_EQ(end.said, "Matrix file " + dir.file("blank.txt") + ": holds no matrix");
}

// Read the same whatever the process locale, and a magnitude below a float's
// smallest becomes 0 as the stream extraction made it.
TEST_F(MatrixListFile, NumbersAreSinglePrecisionInAnyLocale) {
  const char* const before = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = before ? before : "C";
  std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
  const auto m = read("+0.1 1e-50 -1e-400 0 0 1 0 0 0 0 1 0 0 0 0 1\n");
  std::setlocale(LC_NUMERIC, saved.c_str());
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0][0][0], static_cast<double>(0.1f));
  EXPECT_EQ(m[0][1][0], 0.0);
  EXPECT_EQ(m[0][2][0], 0.0);
}

// A projection matrix is the same map at any positive scale: each is read as
// the one of last row norm 1, the sign kept (it says where the front is).
TEST_F(MatrixListFile, ProjectionMatricesAreReadAtOneScale) {
  const double rows[16] = {10010, 0, 100, 100, 0, 10010, 100, 100, 0, 0, 1, -0.7, 0, 0, 1, 1};
  const auto scaled = [&rows](double s) {
    std::ostringstream line;
    line.precision(9);
    for (double v : rows) line << v * s << ' ';
    return line.str() + "\n";
  };
  const glm::dmat4 one = read(scaled(1), MatrixKind::projection).at(0);
  EXPECT_EQ(one[3][3], 1 / std::sqrt(2.0));  // last row (0 0 1 1) / sqrt 2
  EXPECT_EQ(one[0][0], double(10010.0f) / std::sqrt(2.0));
  for (double s : {1e-5, 7.0, 1e5, 1e10, 1e30, -1.0}) {
    const glm::dmat4 m = read(scaled(s), MatrixKind::projection).at(0);
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r)
        EXPECT_TRUE(std::fabs(m[c][r] - (s < 0 ? -1 : 1) * one[c][r]) <= 2e-7 * std::fabs(one[c][r])) << s;
  }
  EXPECT_EQ(read(scaled(1e5)).at(0)[0][0], double(1.001e9f));  // scene matrices stay as written
  EXPECT_THROW(read("1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 0\n", MatrixKind::projection), std::invalid_argument);
}

}  // namespace
