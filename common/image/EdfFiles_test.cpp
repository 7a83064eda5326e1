/*
 * Tests how EDF images are read and written: readFromEdfFile, which is strict about header
 * spelling, and the EdfImage record, which also writes. A table of headers drives the first
 * reader; each row becomes a file in a temporary folder, and either the image and its log warning
 * or the start of the error message is compared. Later tests cover missing, short and special
 * files, the exact bytes of a written record, failing writes, and numbers under a global locale
 * that groups digits.
 */
#include "ImageFileUtils.h"
#include "ImageTestSupport_test.h"
#include "common/core/Log.h"
#include "common/testsupport/TempDir.h"
#include "common/testsupport/Watchdog.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <ostream>

namespace {

using kvr::test::messageOf;

// A file of a 1024-byte header (the text padded with spaces) and `values` floats
// counting up from 0.5.
std::string edfBytes(const std::string& headerText, std::size_t values, std::size_t headerBytes = 1024) {
  std::string bytes = headerText;
  // Padding only lengthens the text, so a header longer than headerBytes would push the values
  // back. With the default, six values start at offset 1024 and the file has 1024 + 6 * 4 = 1048
  // bytes.
  if (bytes.size() < headerBytes) bytes.resize(headerBytes, ' ');
  for (std::size_t i = 0; i < values; ++i) {
    const float v = 0.5f + static_cast<float>(i);
    bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
  }
  return bytes;
}

// A row with an error is checked for its message alone; the fields after it count only when error
// is empty. A pixelSize of -1 means the image carries no calibration.
struct HeaderCase {
  std::string name;
  std::string header;
  std::size_t values;
  std::string error;          // empty: reads
  std::uint64_t width = 0, height = 0;
  double pixelSize = -1.0;
  bool pixelWarning = false;
};

// Lets gtest print a failing row by its name instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const HeaderCase& c) { return out << c.name; }

const std::string k3x2 = "{\nDim_1 = 3 ;\nDim_2 = 2 ;\n";
// Both texts are beginnings of messages. For kSize the path must follow at once; for kData it may
// stand anywhere in the message.
const char* const kSize = "Failed to read edf image size from file ";
const char* const kData = "Failed to read edf image data";

// The rows separate two ways of having no pixel size. A missing or unparsable optic_used ("1e",
// "0.5mm", two spaces before the number) gives -1 with a warning, while a number that is zero,
// negative, NaN or infinite gives -1 silently. k3x2.substr(2) drops the leading "{\n" so that
// optic_used can come first. The explicit length 23 (11 + 1 + 11) keeps the NUL and the text
// behind it in the string, which a plain literal would lose.
std::vector<HeaderCase> headerCases() {
  return {
      {"PlainSizesNoPixel", k3x2, 6, "", 3, 2, -1, true},
      {"PixelSizeUnconverted", k3x2 + "optic_used = 0.65 ;\n", 6, "", 3, 2, 0.65},
      {"PixelSizeWithSignAndExponent", k3x2 + "optic_used = +6.5e-6 ;\n", 6, "", 3, 2, 6.5e-6},
      {"PixelSizeZero", k3x2 + "optic_used = 0 ;\n", 6, "", 3, 2},
      {"PixelSizeNegative", k3x2 + "optic_used = -1 ;\n", 6, "", 3, 2},
      {"PixelSizeNan", k3x2 + "optic_used = NaN ;\n", 6, "", 3, 2},
      {"PixelSizeInfinity", k3x2 + "optic_used = -Infinity ;\n", 6, "", 3, 2},
      {"PixelSizePositiveInfIsNoCalibration", k3x2 + "optic_used = inf ;\n", 6, "", 3, 2},
      {"PixelSizeAgainstSemicolonRunsOn", "{\noptic_used = 0.65;\n" + k3x2.substr(2), 6, "", 3, 2, -1, true},
      {"PixelSizeDanglingExponent", k3x2 + "optic_used = 1e ;\n", 6, "", 3, 2, -1, true},
      {"PixelSizeLeadingSpace", k3x2 + "optic_used =  0.5 ;\n", 6, "", 3, 2, -1, true},
      {"PixelSizeTrailingJunk", k3x2 + "optic_used = 0.5mm ;\n", 6, "", 3, 2, -1, true},
      {"PlusSign", "Dim_1 = +3 ;Dim_2 = 2 ;", 6, "", 3, 2, -1, true},
      {"TrailingDataIgnored", k3x2, 9, "", 3, 2, -1, true},
      {"ZeroWidth", "Dim_1 = 0 ;Dim_2 = 2 ;", 0, "", 0, 2, -1, true},
      {"ZeroHeight", "Dim_1 = 3 ;Dim_2 = 0 ;", 0, "Invalid y size, out of image bounds"},
      {"TwoSpacesBeforeSemicolon", "Dim_1 = 3  ;Dim_2 = 2 ;", 6, kSize},
      {"NoSpacesAroundEquals", "Dim_1=3 ;Dim_2 = 2 ;", 6, kSize},
      {"NoTerminator", "Dim_2 = 2 ;Dim_1 = 3;", 6, kSize},
      {"MinusSign", "Dim_1 = -3 ;Dim_2 = 2 ;", 6, kSize},
      {"TrailingJunkInSize", "Dim_1 = 3x ;Dim_2 = 2 ;", 6, kSize},
      {"HugeSize", "Dim_1 = 99999999999999999999999 ;Dim_2 = 2 ;", 6, kSize},
      {"SizeBeyondInt", "Dim_1 = 3000000000 ;Dim_2 = 1 ;", 6, kSize},
      {"NulCutsTheHeader", std::string("Dim_1 = 3 ;\0Dim_2 = 2 ;", 23), 6, kSize},
      {"ShortData", k3x2, 5, kData},
      {"HeaderClaimsMoreThanFile", "Dim_1 = 100000 ;Dim_2 = 100000 ;", 6, kData},
  };
}

class EdfHeaders : public ::testing::TestWithParam<HeaderCase> {
protected:
  kvr::test::TempDir dir;
};

TEST_P(EdfHeaders, ReadOrRefuse) {
  const HeaderCase& c = GetParam();
  const std::string path = dir.file("image.edf");
  kvr::test::writeFile(path, edfBytes(c.header, c.values));
  // The sink has to exist before the read, or the warning checked below would be missed.
  kvr::log::CaptureSink capture;
  if (!c.error.empty()) {
    const std::string message = messageOf([&] { readFromEdfFile(path); });
    // rfind with position 0 finds the text only at the very start, so a result of 0 means "begins
    // with".
    EXPECT_EQ(message.rfind(c.error, 0), 0u) << message;
    // The comparison is by content, as c.error is a std::string. The row refused for its zero
    // height is left out, so its message need not name the path.
    if (c.error == kSize || c.error == kData) {
      EXPECT_NE(message.find(path), std::string::npos) << message;
      EXPECT_EQ(message.rfind(c.error == kSize ? c.error + path : c.error, 0), 0u) << message;
    }
    return;
  }
  const MemoryImagePtr image = readFromEdfFile(path);
  EXPECT_EQ(image->type, ImageDataType::Float32);
  EXPECT_EQ(image->sizeX, c.width);
  EXPECT_EQ(image->sizeY, c.height);
  EXPECT_EQ(image->sizeZ, 1u);
  EXPECT_EQ(image->pixelSizeX, c.pixelSize);
  EXPECT_EQ(image->pixelSizeY, c.pixelSize);
  // Checked in both directions: a row without pixelWarning fails if the warning does appear.
  EXPECT_EQ(capture.contains("Failed to read edf pixel size from file \"" + path + "\""), c.pixelWarning);
  // The values count up from 0.5, so a wrong offset shows at once. In the row with 9 values for 3
  // x 2 pixels the first six are expected, 0.5 to 5.5; EdfImage would take the last six.
  for (std::uint64_t i = 0; i < c.width * c.height; ++i)
    EXPECT_EQ(static_cast<const float*>(image->data)[i], 0.5f + static_cast<float>(i));
}

// The row names become test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, EdfHeaders, ::testing::ValuesIn(headerCases()),
                         [](const auto& info) { return info.param.name; });

class EdfFiles : public ::testing::Test {
protected:
  kvr::test::TempDir dir;
};

TEST_F(EdfFiles, ReaderErrorsNameThePath) {
  const std::string missing = dir.file("missing.edf");
  EXPECT_EQ(messageOf([&] { readFromEdfFile(missing); }), "EDF image file " + missing + " does not exist");
  EXPECT_THROW(readFromEdfFile(missing), std::invalid_argument);
  const std::string tiny = dir.file("tiny.edf");
  // These 22 bytes hold both sizes but end long before offset 1024, so the refusal must concern
  // the data and not the sizes.
  kvr::test::writeFile(tiny, "Dim_1 = 1 ;Dim_2 = 1 ;");
  EXPECT_EQ(messageOf([&] { readFromEdfFile(tiny); }).rfind(kData, 0), 0u);
}

// A size the header holds but no int can: refused by both readers of the
// header, naming the file and the field.
TEST_F(EdfFiles, SizesBeyondAnIntAreRefusedNamingFileAndField) {
  const std::string path = dir.file("huge.edf");
  const std::pair<std::string, std::string> cases[] = {
      {"Dim_1 = 3 ;\nDim_2 = 2147483648 ;\n", "its Dim_2 = 2147483648 is no whole number from 0 to 2147483647"},
      {"Dim_1 = 99999999999999999999999 ;\nDim_2 = 1 ;\n",
       "its Dim_1 = 99999999999999999999999 is no whole number from 0 to 2147483647"},
      {"Dim_1 = 3 ;\nDim_2 = -1 ;\n", "its Dim_2 = -1 is no whole number from 0 to 2147483647"}};
  // The second size is 2^31, one above the largest int. The whole message is compared, so both
  // readers have to word the refusal identically.
  for (const auto& [header, fault] : cases) {
    kvr::test::writeFile(path, edfBytes(header, 6));
    const std::string refusal = std::string(kSize) + path + ": " + fault;
    EXPECT_EQ(messageOf([&] { readFromEdfFile(path); }), refusal);
    int width = 0, height = 0;
    EXPECT_EQ(messageOf([&] { getImageSize(path, width, height); }), refusal);
  }
}

// A pipe at an image's name would hold the open for ever, waiting for a
// writer; /dev/zero would never end. Both readers refuse them unopened.
TEST_F(EdfFiles, APipeAndADeviceAreRefusedUnopened) {
  const std::string pipe = dir.file("pipe.edf"), zeros = dir.file("zeros.edf");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  boost::filesystem::create_symlink("/dev/zero", zeros);
  // Set up before the first read, because a reader that did open the pipe would block there.
  const kvr::test::Watchdog watchdog("reading EDF files that are a pipe and a device");
  const std::pair<std::string, std::string> cases[] = {{pipe, "is a named pipe (FIFO), not a regular file"},
                                                       {zeros, "is a device, not a regular file"}};
  for (const auto& [path, what] : cases) {
    EXPECT_EQ(messageOf([&] { readFromEdfFile(path); }).rfind("EDF image file " + path + " " + what, 0), 0u);
    // Unlike readFromEdfFile, the EdfImage constructor does not throw here: it prints the refusal
    // to standard error and leaves the record empty.
    testing::internal::CaptureStderr();
    const EdfImage record(path);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(path), std::string::npos);
    EXPECT_TRUE(record.data.empty());
  }
  // Gone before the folder's clean-up, which must not reach the device.
  boost::filesystem::remove(zeros);
}

TEST_F(EdfFiles, WrittenRecordHasTheFixedLayoutAndReadsBack) {
  EdfImage record;
  record.width = 3;
  record.height = 2;
  record.data = {1.5f, -2.0f, 0.0f, std::nanf(""), 7.25f, -0.0f};
  const std::string path = dir.file("record.edf");
  record.write(path);

  const std::string bytes = kvr::test::readFile(path);
  // The header block takes 1024 bytes and 3 x 2 floats of 4 bytes take 24.
  ASSERT_EQ(bytes.size(), 1024u + 24u);
  const std::string lines =
      "{\nHeaderID = EH:000001:000000:000000 ;\nImage = 0 ;\nSize = 24 ;\nDim_1 = 3 ;\nDim_2 = 2 ;\n"
      "DataType = Float;\nByteOrder = LowByteFirst ;\n";
  EXPECT_EQ(bytes.substr(0, lines.size()), lines);
  // Spaces fill the block from the end of the lines up to offset 1022, where the closing brace and
  // newline complete the 1024 bytes.
  EXPECT_EQ(bytes.substr(lines.size(), 1022 - lines.size()), std::string(1022 - lines.size(), ' '));
  EXPECT_EQ(bytes.substr(1022, 2), "}\n");

  kvr::log::CaptureSink capture;
  const MemoryImagePtr image = readFromEdfFile(path);
  // write puts no optic_used into the header, so reading the file back warns and reports -1.
  EXPECT_TRUE(capture.contains("Failed to read edf pixel size from file"));
  EXPECT_EQ(image->pixelSizeX, -1.0);
  const float* v = static_cast<const float*>(image->data);
  EXPECT_EQ(v[0], 1.5f);
  EXPECT_EQ(v[1], 0.0f) << "negative values are written as 0";
  EXPECT_TRUE(std::isnan(v[3]));
  EXPECT_EQ(v[4], 7.25f);
}

TEST_F(EdfFiles, WriteFailuresAreReported) {
  EdfImage record;
  record.width = record.height = 2;
  record.data.assign(4, 1.0f);
  // A regular file used as a folder in the next path makes it impossible to create anything there.
  kvr::test::writeFile(dir.file("plain"), "x");
  EXPECT_THROW(record.write(dir.file("plain/inside.edf")), std::runtime_error);
  EXPECT_THROW(record.write("/dev/full"), std::runtime_error) << "a full disk shows at the final flush";
  // Three values cannot fill 2 x 2. write checks this before it opens any output, hence a
  // different exception type from the two failures above.
  record.data.resize(3);
  EXPECT_THROW(record.write(dir.file("short.edf")), std::invalid_argument);
}

}  // namespace

namespace {

// Digit grouping and a decimal comma, as some user locales have them.
struct GroupingPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // The character with value 3 asks for groups of three digits, so a stream using this locale
  // prints 1234 as "1.234".
  std::string do_grouping() const override { return "\3"; }
};

// Installs a global locale for one scope. std::locale::global returns the locale it replaces, and
// the destructor puts that back even when a test leaves early, so later tests do not inherit the
// grouping.
class ScopedGlobalLocale {
public:
  explicit ScopedGlobalLocale(const std::locale& locale) : previous_(std::locale::global(locale)) {}
  ~ScopedGlobalLocale() { std::locale::global(previous_); }

private:
  std::locale previous_;
};

TEST(ImageFileNumbers, HeadersAndNamesIgnoreTheUserLocale) {
  kvr::test::TempDir dir;
  // The new locale takes ownership of the facet and deletes it with its last copy.
  const ScopedGlobalLocale grouping(std::locale(std::locale::classic(), new GroupingPunct));
  EXPECT_EQ(kvr::image::rawFileName("rec", 1234, 5678, 1000), "rec_1234x5678x1000.raw");

  EdfImage record;
  record.width = 1234;
  record.height = 1;
  // A width of four digits is needed: grouping would turn it into "1.234", while a width below
  // 1000 would look the same in either locale.
  record.data.assign(1234, 1.0f);
  record.write(dir.file("wide.edf"));
  EXPECT_NE(kvr::test::readFile(dir.file("wide.edf")).find("Dim_1 = 1234 ;"), std::string::npos);

  const std::string path = dir.file("pixel.edf");
  // In the installed locale the point separates thousands and the comma marks decimals, so 1234.5
  // comes out right only if the readers parse it independently of the global locale. EdfImage does
  // so by imbuing its stream with the classic one.
  kvr::test::writeFile(path, edfBytes("Dim_1 = 1 ;\nDim_2 = 1 ;\noptic_used = 1234.5 ;\n", 1));
  EXPECT_EQ(readFromEdfFile(path)->pixelSizeX, 1234.5);
  EXPECT_EQ(EdfImage(path).pixelSizeX, 1234.5);
}

}  // namespace
