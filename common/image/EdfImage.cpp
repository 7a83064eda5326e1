#include "common/core/Errors.h"
#include "AtomicFile.h"
#include "ImageFileDetail.h"
#include "ImageFileUtils.h"
#include "common/core/RegularFile.h"

#include <boost/regex.hpp>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>

namespace {

constexpr std::size_t kMostHeaderBytes = 65536;

// Every "key = value ;" of the header; a value may hold single spaces between
// words, and a later key replaces an earlier one.
std::map<std::string, std::string> parseHeaderKeys(const std::string& header) {
  static const boost::regex keyValue(R"((\w+)\s*=\s*(\S+(?: \S+)*)\s*;)", boost::regex::perl);
  std::map<std::string, std::string> keys;
  for (boost::sregex_iterator it(header.begin(), header.end(), keyValue), end; it != end; ++it)
    keys[it->str(1)] = it->str(2);
  return keys;
}

// A size of the header read as std::stoi reads it; a value it cannot read is
// refused with the exception std::stoi throws, naming the file and the field.
int sizeValue(const std::string& path, const std::string& key, const std::string& text) {
  const std::string field = "Invalid EDF file : " + kvr::excerpt(path) + ": its " + key + " = " + kvr::excerpt(text);
  try {
    return std::stoi(text);
  } catch (const std::invalid_argument&) {
    throw std::invalid_argument(field + " does not begin with a whole number");
  } catch (const std::out_of_range&) {
    throw std::out_of_range(field + " lies beyond the range of a 32-bit integer");
  }
}

// The values must fit the record's 32-bit sizes: at most 2^31 - 1 bytes.
bool validSize(int width, int height) {
  return width >= 0 && height >= 0 &&
         std::int64_t{width} * height * 4 <= std::numeric_limits<std::int32_t>::max();
}

std::int64_t fileLength(std::ifstream& in) {
  in.seekg(0, std::ios::end);
  return static_cast<std::int64_t>(in.tellg());
}

std::string headerBlock(int width, int height) {
  const std::string lines = "{\nHeaderID = EH:000001:000000:000000 ;\nImage = 0 ;\nSize = " +
                            std::to_string(std::int64_t{width} * height * 4) + " ;\nDim_1 = " +
                            std::to_string(width) + " ;\nDim_2 = " + std::to_string(height) +
                            " ;\nDataType = Float;\nByteOrder = LowByteFirst ;\n";
  std::string block(1024, ' ');
  block.replace(0, lines.size(), lines);
  block[1022] = '}';
  block[1023] = '\n';
  return block;
}

}  // namespace

EdfImage::EdfImage(const std::string& path) { read(path); }

void EdfImage::read(std::string path) {
  // A pipe at the name would hold the open for ever.
  if (!kvr::notARegularFile(path).empty()) {
    std::cerr << "1. Trying to read an invalid file : " << kvr::excerpt(path) << "\n";
    return;
  }
  std::ifstream text(path, std::ios::binary);
  if (!text) {
    std::cerr << "1. Trying to read an invalid file : " << kvr::excerpt(path) << "\n";
    return;
  }
  // The header ends at its first "}", within a few blocks of 512 bytes: a
  // file without one (a sparse gigabyte) is looked at no further than that.
  std::string header(kMostHeaderBytes, '\0');
  text.read(header.data(), std::streamsize(header.size()));
  header.resize(std::min(std::size_t(text.gcount()), header.find('}')));
  auto keys = parseHeaderKeys(header);
  text.close();
  if (!keys.count("Dim_1") || !keys.count("Dim_2")) {
    std::cerr << "Invalid EDF file : " << kvr::excerpt(path) << "\n";
    return;
  }
  const int newWidth = sizeValue(path, "Dim_1", keys["Dim_1"]);
  const int newHeight = sizeValue(path, "Dim_2", keys["Dim_2"]);
  if (!validSize(newWidth, newHeight)) {
    std::cerr << "Invalid EDF file : " << kvr::excerpt(path) << "\n";
    return;
  }
  if (keys.count("optic_used")) {
    std::istringstream value(keys["optic_used"]);
    value.imbue(std::locale::classic());
    double size = 0;
    value >> size;  // a value that is no number reads as 0
    pixelSizeX = pixelSizeY = size;
  } else {
    std::cerr << "WARNING missing pixel size in the EDF file : " << kvr::excerpt(path) << "\n";
  }
  readValues(path, newWidth, newHeight);
}

// The values are the last width x height floats of the file, whatever the
// header's length. A file too short for them is refused before any allocation.
void EdfImage::readValues(const std::string& path, int newWidth, int newHeight) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "2. Trying to read invalid file : " << kvr::excerpt(path) << "\n";
    return;
  }
  const std::int64_t bytes = std::int64_t{newWidth} * newHeight * 4;
  if (fileLength(in) < bytes) {
    std::cerr << "File size does not match the dimensions in the header. File : " << kvr::excerpt(path) << "\n";
    return;
  }
  // The file holds what it claims, but a sparse one in no room on the disk.
  if (const std::string shortfall = kvr::image::memoryShortfall(std::uint64_t(bytes)); !shortfall.empty()) {
    std::cerr << "EDF file " << kvr::excerpt(path) << ": " << shortfall << "\n";
    return;
  }
  width = newWidth;
  height = newHeight;
  data.assign(static_cast<std::size_t>(width) * height, 0.0f);
  in.seekg(-bytes, std::ios::end);
  in.read(reinterpret_cast<char*>(data.data()), bytes);
  if (in.gcount() != bytes)
    std::cerr << "File size does not match the dimensions in the header. File : " << kvr::excerpt(path)
              << "\n";
}

void EdfImage::write(std::string path) {
  const std::size_t count = static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0));
  if (!validSize(width, height) || data.size() < count)
    KVR_THROW(std::invalid_argument, "EdfImage.write: " + std::to_string(data.size()) + " values do not fill a " +
                                         std::to_string(width) + " x " + std::to_string(height) +
                                         " image: " + kvr::excerpt(path));
  kvr::writeStreamAtomically(path, "EdfImage.write", [&](std::ostream& out) {
    const std::string header = headerBlock(width, height);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    std::vector<float> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
      const float* source = data.data() + static_cast<std::size_t>(y) * width;
      // Negative values are written as 0; NaN passes unchanged.
      std::transform(source, source + width, row.begin(), [](float v) { return v < 0 ? 0.0f : v; });
      out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size() * sizeof(float)));
    }
  }, std::ios::binary, kvr::LinkAtTarget::replace);
}
