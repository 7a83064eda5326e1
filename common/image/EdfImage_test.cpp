/*
 * Tests the EdfImage record by itself: what its header grammar accepts, where it finds the values,
 * and what it prints or throws when it refuses a file. The fixture writes given bytes to one path,
 * reads them into one record and returns the text from standard error, so successive reads within
 * a test show what a refused file leaves behind.
 */
#include "ImageFileUtils.h"
#include "ImageTestSupport_test.h"
#include "common/testsupport/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Gives the raw bytes in the machine's own order, which is how read copies them back.
std::string floats(std::initializer_list<float> values) {
  std::string bytes;
  for (float v : values) bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
  return bytes;
}

class EdfRecord : public ::testing::Test {
protected:
  // Reads the file into `record`, returning what was printed on standard error.
  std::string readRecord(const std::string& bytes) {
    kvr::test::writeFile(path, bytes);
    testing::internal::CaptureStderr();
    try {
      // The capture has to end on the throwing path too, since gtest allows only one capture of
      // standard error at a time and the next call would abort.
      record.read(path);
    } catch (...) {
      testing::internal::GetCapturedStderr();
      throw;
    }
    return testing::internal::GetCapturedStderr();
  }
  // dir must be declared before path, whose initializer calls it.
  kvr::test::TempDir dir;
  std::string path = dir.file("record.edf");
  EdfImage record;
};

TEST_F(EdfRecord, LenientGrammarAndValuesFromTheEnd) {
  // The keys differ in their spacing on purpose, and "junk" follows the brace. The six floats are
  // still found because read goes back 3 * 2 * 4 = 24 bytes from the end of the file.
  const std::string header = "{\nTitle = a b c ;\nDim_1=3;\nDim_2 =  2 ;\noptic_used = 6.5e-3 ;\n}\n";
  const std::string err = readRecord(header + "junk" + floats({1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(err, "");
  EXPECT_EQ(record.getWidth(), 3);
  EXPECT_EQ(record.getHeight(), 2);
  EXPECT_EQ(record.pixelSizeX, 6.5e-3);
  EXPECT_EQ(record.getPixelSizeY(), 6.5e-3f);
  EXPECT_EQ(record.data, std::vector<float>({1, 2, 3, 4, 5, 6}));
}

TEST_F(EdfRecord, ValuesRunToTheLastSemicolonOfTheirLine) {
  // A value may contain single spaces, and the pattern is greedy. Dim_1 therefore becomes "1 ;
  // Dim_2 = 1", no Dim_2 key is left, and the file is refused.
  EXPECT_EQ(readRecord("Dim_1 = 1 ; Dim_2 = 1 ;}" + floats({9})), "Invalid EDF file : " + path + "\n");
}

TEST_F(EdfRecord, MissingPixelSizeWarnsAndKeepsTheDefault) {
  EXPECT_EQ(readRecord("Dim_1 = 1 ;\nDim_2 = 1 ;}" + floats({9})),
            "WARNING missing pixel size in the EDF file : " + path + "\n");
  EXPECT_EQ(record.pixelSizeX, 0.001);
  EXPECT_EQ(readRecord("Dim_1 = 1 ;\nDim_2 = 1 ;\noptic_used = abc ;}" + floats({9})), "");
  EXPECT_EQ(record.pixelSizeX, 0.0) << "a value that is no number reads as 0";
}

TEST_F(EdfRecord, RefusedFilesLeaveTheRecordUnchanged) {
  readRecord("Dim_1 = 2 ;\nDim_2 = 1 ;}" + floats({4, 5}));
  const std::vector<float> before = record.data;
  EXPECT_EQ(readRecord("Dim_1 = 3 ;}" + floats({1, 2, 3})), "Invalid EDF file : " + path + "\n");
  EXPECT_EQ(readRecord("Dim_1 = -3 ;\nDim_2 = 2 ;}"), "Invalid EDF file : " + path + "\n");
  // 30000 * 30000 * 4 is 3.6e9 bytes, above the limit of 2147483647. The next case needs 1.6e9,
  // passes that check and is refused for the file's length instead, before anything is allocated.
  EXPECT_EQ(readRecord("Dim_1 = 30000 ;\nDim_2 = 30000 ;}" + floats({1})), "Invalid EDF file : " + path + "\n")
      << "more than 2^31 - 1 bytes of values";
  EXPECT_EQ(readRecord("Dim_1 = 20000 ;\nDim_2 = 20000 ;\noptic_used = 1 ;}" + floats({1})),
            "File size does not match the dimensions in the header. File : " + path + "\n");
  // Width, height and data are assigned only after these checks have passed, so the first record's
  // values survive.
  EXPECT_EQ(record.getWidth(), 2);
  EXPECT_EQ(record.data, before);
  testing::internal::CaptureStderr();
  record.read(dir.file("missing.edf"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "1. Trying to read an invalid file : " + dir.file("missing.edf") + "\n");
}

// Refused with the exceptions of std::stoi, naming the file and the field.
TEST_F(EdfRecord, SizesThatAreNoIntegersThrowNamingFileAndField) {
  try {
    readRecord("Dim_1 = abc ;\nDim_2 = 2 ;}");
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(e.what(), "Invalid EDF file : " + path + ": its Dim_1 = abc does not begin with a whole number");
  }
  // The first two lie one step outside the int range at either end.
  for (const std::string value : {"2147483648", "-2147483649", "99999999999"}) {
    try {
      readRecord("Dim_1 = 3 ;\nDim_2 = " + value + " ;}");
      ADD_FAILURE() << value;
    } catch (const std::out_of_range& e) {
      EXPECT_EQ(e.what(), "Invalid EDF file : " + path + ": its Dim_2 = " + value +
                              " lies beyond the range of a 32-bit integer");
    }
  }
  EXPECT_EQ(record.getWidth(), 0) << "the record is left unchanged";
}

TEST_F(EdfRecord, WriteThenReadKeepsSizeAndClampedValues) {
  EdfImage out;
  out.width = 2;
  out.height = 2;
  out.data = {-1, 2, 3, 4};
  // The header has no optic_used, so reading it back also prints the pixel size warning, which is
  // not checked here.
  out.write(path);
  EdfImage in(path);
  EXPECT_EQ(in.getWidth(), 2);
  EXPECT_EQ(in.data, std::vector<float>({0, 2, 3, 4}));
}

}  // namespace
