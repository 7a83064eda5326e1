/*
 * Reads EDF images: a text header in a block of fixed length, then width x height float32 values.
 * Header parsing works on a string, so the size, the pixel size and the number syntax are handled
 * apart from the stream. Both public readers go through edfHeaderOf, which checks the path, the
 * size and the file length in that order. Only then does readFromEdfFile allocate the image and
 * read the values into it.
 */
#include "common/core/Errors.h"
#include "ImageFileDetail.h"
#include "common/core/RegularFile.h"
#include "ImageFileUtils.h"
#include "common/core/Log.h"
#include "MemoryImageUtils.h"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/regex.hpp>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <tuple>

namespace fs = boost::filesystem;

namespace kvr::image {

namespace {

// Accepts decimal digits with an optional leading '+', from 0 to 2^31 - 1. Spaces, a minus sign,
// an empty text or a lone '+' are refused, and value is then left untouched.
bool parseDimension(const std::string& text, std::uint64_t& value) {
  std::size_t i = !text.empty() && text[0] == '+' ? 1 : 0;
  if (i == text.size()) return false;
  std::uint64_t result = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    result = result * 10 + static_cast<std::uint64_t>(text[i] - '0');
    // Tested after every digit, so result never exceeds 2^31 - 1 before the next multiplication by
    // 10 and cannot wrap however long the text is.
    if (result > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return false;
  }
  value = result;
  return true;
}

// optic_used must be a positive finite number to count as a calibration.
double edfPixelSize(const std::string& header, const fs::path& path) {
  std::string text;
  double value = 0;
  if (!findEdfValue(header, "optic_used = ", text) || !parseEdfNumber(text, value)) {
    KVR_LOG(warning) << "Failed to read edf pixel size from file " << kvr::quotedPath(path);
    return -1.0;
  }
  // -1 stands for no calibration. A number that parses but is zero, negative, infinite or NaN ends
  // here without the warning above.
  return std::isfinite(value) && value > 0 ? value : -1.0;
}

// Refuses a header that claims more values than the file holds, before the
// image is allocated.
void checkEdfDataFits(const fs::path& path, std::uint64_t width, std::uint64_t height) {
  const std::uint64_t fileBytes = fs::file_size(path);
  const std::uint64_t dataBytes = width * height * 4;  // both below 2^31: no overflow
  // The first test keeps the unsigned subtraction from wrapping on a file shorter than the header.
  // Bytes beyond the data are accepted; a 512 x 512 image needs at least 1048576 after the header.
  if (fileBytes < edfHeaderBytes || fileBytes - edfHeaderBytes < dataBytes)
    KVR_THROW(std::invalid_argument, "Failed to read edf image data of " + std::to_string(width) + " x " +
                                         std::to_string(height) + " float32 values (the file is " +
                                         std::to_string(fileBytes) + " bytes long) from file " +
                                         kvr::excerpt(path.string()));
}

}  // namespace

// The error_code overload does not throw; a path whose status cannot be determined counts as
// missing too.
bool pathMissing(const fs::path& path) {
  boost::system::error_code ec;
  const fs::file_type kind = fs::status(path, ec).type();
  return kind == fs::file_not_found || kind == fs::status_error;
}

std::string notAnImageFile(const std::string& kind, const fs::path& path, const std::string& special) {
  // rfind with position 0 can match only at the start, so this is a prefix test.
  const bool link = special.rfind("is a link", 0) == 0;
  return kind + " " + kvr::excerpt(path.string()) + " " + special +
         (link ? "; replace the link with the image it should name, or remove it"
               : "; put the image file there, or give the name of one");
}

std::string readEdfHeaderText(std::istream& in) {
  std::string header(edfHeaderBytes, '\0');
  in.read(header.data(), static_cast<std::streamsize>(header.size()));
  // A file shorter than the header block yields just the bytes that were read, and the text is
  // then cut at the first NUL.
  header.resize(static_cast<std::size_t>(in.gcount()));
  const std::size_t nul = header.find('\0');
  if (nul != std::string::npos) header.resize(nul);
  return header;
}

// Takes the text between the first occurrence of key and the next " ;": "Dim_1 = 512 ;" with key
// "Dim_1 = " gives "512". Returns false, with value unchanged, if either is absent.
bool findEdfValue(const std::string& header, const std::string& key, std::string& value) {
  const std::size_t keyAt = header.find(key);
  if (keyAt == std::string::npos) return false;
  // Searched from the key's start, not its end: in "Dim_1 = ;" the key's own last space belongs to
  // the terminator. Then end lies before start and the value is empty.
  const std::size_t end = header.find(" ;", keyAt);
  if (end == std::string::npos) return false;
  const std::size_t start = keyAt + key.size();
  value = end >= start ? header.substr(start, end - start) : std::string();
  return true;
}

// Both keys must be present before either is parsed, so MissingKey leaves width and height
// unchanged. A bad Dim_2 is found after width has already been set. fault may be null and is
// written only for BadValue.
EdfSizeStatus readEdfSize(const std::string& header, std::uint64_t& width, std::uint64_t& height,
                          std::string* fault) {
  std::string widthText, heightText;
  if (!findEdfValue(header, "Dim_1 = ", widthText) || !findEdfValue(header, "Dim_2 = ", heightText))
    return EdfSizeStatus::MissingKey;
  // std::tie holds references, so parseDimension writes straight into the caller's width and
  // height.
  for (const auto& [key, text, value] : {std::tie("Dim_1", widthText, width), std::tie("Dim_2", heightText, height)}) {
    if (parseDimension(text, value)) continue;
    if (fault)
      *fault = std::string("its ") + key + " = " + kvr::excerpt(text) + " is no whole number from 0 to " +
               std::to_string(std::numeric_limits<std::int32_t>::max());
    return EdfSizeStatus::BadValue;
  }
  return EdfSizeStatus::Ok;
}

std::string edfSizeRefusal(const std::string& path, const std::string& fault) {
  return "Failed to read edf image size from file " + path + (fault.empty() ? "" : ": " + fault);
}

// The whole text must match one of the patterns, so "1.5mm" is refused although stream extraction
// alone would take the 1.5. NaN and infinity are handled apart, in any letter case, because the
// stream does not read them portably.
bool parseEdfNumber(const std::string& text, double& value) {
  static const boost::regex number(R"([+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?)");
  static const boost::regex special("([+-]?)(nan|inf|infinity)", boost::regex::perl | boost::regex::icase);
  boost::smatch match;
  if (boost::regex_match(text, match, special)) {
    const double magnitude = boost::iequals(match.str(2), "nan") ? std::numeric_limits<double>::quiet_NaN()
                                                                  : std::numeric_limits<double>::infinity();
    value = match.str(1) == "-" ? -magnitude : magnitude;
    return true;
  }
  if (!boost::regex_match(text, number)) return false;
  std::istringstream in(text);
  // The classic locale keeps '.' as the decimal point whatever the global locale is.
  in.imbue(std::locale::classic());
  in >> value;
  // Syntax is already settled here; what can still fail is the range, as with "1e999".
  return !in.fail();
}

}  // namespace kvr::image

namespace {

// The header of an EDF file opened on `in`, held to `expected`.
ImageHeader edfHeaderOf(std::ifstream& in, const fs::path& path, const ExpectedImageSize& expected) {
  using namespace kvr::image;
  const std::string name = path.string();
  if (pathMissing(path)) KVR_THROW(std::invalid_argument, "EDF image file " + kvr::excerpt(name) + " does not exist");
  // A pipe at an image's name would hold the open for ever, a device never end.
  if (const std::string special = kvr::notARegularFile(path); !special.empty())
    KVR_THROW_SILENT(std::invalid_argument, notAnImageFile("EDF image file", path, special));
  // Opened only after the path is known to exist and to be a regular file, since the open itself
  // could block.
  in.open(path.native(), std::ios::in | std::ios::binary);
  if (!in) KVR_THROW(std::invalid_argument, "Failed to open for read edf image file " + kvr::excerpt(name));
  const std::string header = readEdfHeaderText(in);
  ImageHeader found;
  std::string fault;
  // fault stays empty when a key is missing, and the message then ends with the path.
  if (readEdfSize(header, found.sizeX, found.sizeY, &fault) != EdfSizeStatus::Ok)
    KVR_THROW(std::invalid_argument, edfSizeRefusal(name, fault));
  if (const std::string wrong = sizeMismatch(found.sizeX, found.sizeY, expected); !wrong.empty())
    KVR_THROW_SILENT(std::invalid_argument, "EDF image file " + kvr::excerpt(name) + ": " + wrong);
  const double pixelSize = edfPixelSize(header, path);
  // Without a calibration the header keeps its default pixel sizes.
  if (pixelSize > 0) found.pixelSizeX = found.pixelSizeY = pixelSize;
  checkEdfDataFits(path, found.sizeX, found.sizeY);
  return found;
}

}  // namespace

// Gives the header after the same checks as a full read, without allocating or reading pixel data;
// the local stream closes the file on return.
ImageHeader edfHeader(const fs::path& path, const ExpectedImageSize& expected) {
  std::ifstream in;
  return edfHeaderOf(in, path, expected);
}

MemoryImagePtr readFromEdfFile(const fs::path& path, const ExpectedImageSize& expected) {
  using namespace kvr::image;
  const std::string name = path.string();
  std::ifstream in;
  const ImageHeader header = edfHeaderOf(in, path, expected);
  const std::uint64_t width = header.sizeX, height = header.sizeY;
  // A sparse file holds any size it claims, in no room on the disk.
  if (const std::string shortfall = memoryShortfall(width * height * 4); !shortfall.empty())
    KVR_THROW_SILENT(std::invalid_argument, "EDF image file " + kvr::excerpt(name) + ": " + shortfall);

  MemoryImagePtr image = allocateMemoryImage(ImageDataType::Float32, width, height, 1);
  if (header.pixelSizeX > 0) image->pixelSizeX = image->pixelSizeY = header.pixelSizeX;
  char* values = static_cast<char*>(image->getRawDataPtr(0, 0));
  // seekg does nothing on a stream in a failed state, so flags left by the header read are cleared
  // first.
  in.clear();
  // The data offset is fixed and does not depend on where the header text ended.
  in.seekg(static_cast<std::streamoff>(edfHeaderBytes));
  // The bytes go into the image as stored, with no conversion. A short read sets the fail bit,
  // which the next line turns into an exception.
  in.read(values, static_cast<std::streamsize>(image->getByteSize()));
  if (!in.good()) KVR_THROW(std::invalid_argument, "Failed to read edf image data from file " + kvr::excerpt(name));
  return image;
}
