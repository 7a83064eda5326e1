/*
 * Runs MTF::loadFile() on small curve files written to a temporary directory. A good file must set
 * the step Fs to its second frequency minus its first and replace the samples. A refused one must
 * throw with an exact message and leave the record equal to its state before the call. The
 * fixture's withFile() writes the text and returns a record that still holds the default curve;
 * the load itself is left to each test, so a copy can be taken first.
 */
#include "MTF.h"

#include "common/testsupport/TempDir.h"

#include <gtest/gtest.h>

namespace {

// withFile() and name() must use the same file name, because the expected messages are built from
// name(). The directory belongs to the fixture, so the file is there for the whole test.
class MTFFileTest : public ::testing::Test {
protected:
  // A record holding the default curve, pointed at a file with this content.
  MTF withFile(const std::string& content) {
    const std::string path = dir.file("curve.csv");
    kvr::test::writeFile(path, content);
    MTF mtf;
    mtf.filename = QString::fromStdString(path);
    return mtf;
  }
  std::string name() const { return dir.file("curve.csv"); }
  kvr::test::TempDir dir;
};

TEST_F(MTFFileTest, ReadsStepAndValuesClampingNonPositive) {
  // Empty fields are skipped, so ";0.02;;-0.5;" still counts as two fields. Its -0.5 is clamped to
  // 0, and "abc" converts to 0 without an error.
  MTF mtf = withFile("0;1\n0.01;0.8\n;0.02;;-0.5;\n0.03;abc\n");
  mtf.loadFile();
  EXPECT_EQ(mtf.Fs, 0.01f);
  EXPECT_EQ(mtf.data, (std::vector<float>{1.0f, 0.8f, 0.0f, 0.0f}));
  EXPECT_EQ(mtf.getFilter(1, 1, 1.0, 1.0), std::vector<float>{1.0f});
}

TEST_F(MTFFileTest, ModelThreeLoadsThroughSetModel) {
  MTF mtf = withFile("0;0.5\r\n0.1;0.25\r\n");
  mtf.setModel(MTF::DataFile, {});
  // The Windows line endings must not reach the number conversion.
  EXPECT_EQ(mtf.data, (std::vector<float>{0.5f, 0.25f}));
  // Normalised by the curve's own value at frequency 0.
  EXPECT_EQ(mtf.getFilter(10, 1, 1.0, 1.0)[1], 0.5f);
}

struct BadFileCase {
  const char* label;
  std::string content;
  std::string messageAfterName;
};

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class MTFBadFile : public MTFFileTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(MTFBadFile, RefusedWithMessageAndCurveKept) {
  MTF mtf = withFile(GetParam().content);
  // Holds because loadFile() assigns Fs and data only after its last check has passed.
  const MTF before = mtf;
  try {
    mtf.loadFile();
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()), "MTF file " + name() + GetParam().messageAfterName);
  }
  EXPECT_EQ(mtf, before);
}

// The long line is cut to its first 60 characters ("0.1;0.5;" and 52 sevens), "..." and its last
// 40. A negative first value gets the same message as zero, since it is clamped to 0 before the
// curve is checked.
INSTANTIATE_TEST_SUITE_P(
    Cases, MTFBadFile,
    ::testing::Values(
        BadFileCase{"ThreeFields", "0;1\n0.1;0.5;7\n",
                    " is invalid. Line 2 contains an incorrect number values.\nLine content is:\n0.1;0.5;7"},
        // A line within the bound of a table's lines, but too long for a message.
        BadFileCase{"LongLineQuotedBriefly", "0;1\n0.1;0.5;" + std::string(3000, '7') + "\n",
                    " is invalid. Line 2 contains an incorrect number values.\nLine content is:\n0.1;0.5;" +
                        std::string(52, '7') + "..." + std::string(40, '7')},
        BadFileCase{"EmptyLine", "0;1\n0.1;0.5\n\n0.2;0.1\n",
                    " is invalid. Line 3 contains an incorrect number values.\nLine content is:\n"},
        BadFileCase{"OneLine", "0;1\n", " doesn't contain enough lines. It should contain at least 2 lines."},
        BadFileCase{"Empty", "", " doesn't contain enough lines. It should contain at least 2 lines."},
        BadFileCase{"EqualFrequencies", "0.1;1\n0.1;0.5\n",
                    " is invalid. Its second frequency must be greater than its first (frequency step 0)."},
        BadFileCase{"DecreasingFrequencies", "0.2;1\n0.1;0.5\n",
                    " is invalid. Its second frequency must be greater than its first (frequency step -0.1)."},
        BadFileCase{"FirstValueZero", "0;0\n0.1;0.5\n",
                    " is invalid. Its first value (the MTF at frequency 0) must be greater than 0."},
        BadFileCase{"FirstValueNegative", "0;-1\n0.1;0.5\n",
                    " is invalid. Its first value (the MTF at frequency 0) must be greater than 0."},
        // Kept, an infinite sample would be saved as null and read back as 0.
        BadFileCase{"InfiniteValue", "0;1\n0.1;inf\n",
                    " is invalid. Line 2 holds a number beyond the range of a float (at most 3.40282e+38).\nLine "
                    "content is:\n0.1;inf"},
        BadFileCase{"ValueBeyondAFloat", "0;1\n0.1;0.5\n0.2;1e39\n",
                    " is invalid. Line 3 holds a number beyond the range of a float (at most 3.40282e+38).\nLine "
                    "content is:\n0.2;1e39"},
        BadFileCase{"InfiniteFrequency", "0;1\ninf;0.5\n",
                    " is invalid. Line 2 holds a number beyond the range of a float (at most 3.40282e+38).\nLine "
                    "content is:\ninf;0.5"}),
    [](const auto& p) { return std::string(p.param.label); });

// With no file name, loadFile() returns before it opens anything, so the default curve stays.
TEST_F(MTFFileTest, EmptyFileNameDoesNothing) {
  MTF mtf;
  const MTF before = mtf;
  mtf.loadFile();
  EXPECT_EQ(mtf, before);
}

}  // namespace
