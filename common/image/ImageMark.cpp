/*
 * Ties an image file to the run that wrote it by a line of text in the TIFF's description.
 * markText builds that line, parseMark takes it apart and refuses any other form, and
 * readImageMark fetches it from a file. isImageWrittenBy puts them together, cheapest check first:
 * the run and the file name must match before the pixels are read and digested again.
 */
#include "ImageMark.h"

#include "ImageFileUtils.h"
#include "MadeFrom.h"
#include "TiffDetail.h"
#include "common/core/ForbiddenReads.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

namespace kvr {

namespace {

// Said first, so that a user reading the description knows what it is.
constexpr std::string_view kHead = "Pelorix image mark: run=";
constexpr std::string_view kImage = " image=";
constexpr std::string_view kPixels = " pixels=";
// A mark is a line of about a hundred characters: a description much longer
// is someone else's, and is not parsed.
constexpr std::size_t kLongestMark = 512;

bool isHexDigest(std::string_view text) {
  return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace

std::string newRunId() {
  std::random_device device;
  // Four draws of eight digits and the closing null make 33. The zero padding matters: without it
  // a draw with leading zeros would shorten the id, and isHexDigest would refuse it.
  char text[33];
  std::snprintf(text, sizeof text, "%08x%08x%08x%08x", unsigned(device()), unsigned(device()), unsigned(device()),
                unsigned(device()));
  return text;
}

std::string pixelDigest(const void* bytes, std::size_t count) { return bytesDigest(bytes, count); }

std::string markText(const ImageMark& mark) {
  return std::string(kHead) + mark.run + std::string(kImage) + mark.image + std::string(kPixels) + mark.pixels;
}

std::optional<ImageMark> parseMark(std::string_view text) {
  if (text.size() > kLongestMark || text.substr(0, kHead.size()) != kHead) return std::nullopt;
  text.remove_prefix(kHead.size());
  // The first " image=" and the last " pixels=" bound the name, so a file called "a pixels=b.tif"
  // still comes back whole.
  const std::size_t image = text.find(kImage), pixels = text.rfind(kPixels);
  if (image == std::string_view::npos || pixels == std::string_view::npos || pixels < image) return std::nullopt;
  ImageMark mark;
  mark.run = std::string(text.substr(0, image));
  mark.image = std::string(text.substr(image + kImage.size(), pixels - image - kImage.size()));
  mark.pixels = std::string(text.substr(pixels + kPixels.size()));
  if (!isHexDigest(mark.run) || !isHexDigest(mark.pixels) || mark.image.empty() ||
      mark.image.find('/') != std::string::npos)
    return std::nullopt;
  return mark;
}

std::optional<ImageMark> readImageMark(const boost::filesystem::path& path) {
  // Never on the window's thread: the header of a file on a slow disk takes its time.
  guardRead("the image mark of", path);
  struct stat status {};
  // lstat does not follow a link, and the test for a regular file comes before the open, which on
  // a named pipe could wait for a writer.
  if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  const image::TiffHandle tif = image::openTiff(path, "rm");
  if (!tif) return std::nullopt;
  const char* description = nullptr;
  if (TIFFGetField(tif.get(), TIFFTAG_IMAGEDESCRIPTION, &description) != 1 || !description) return std::nullopt;
  // Reading one character past the limit lets parseMark see that a longer description is too long,
  // rather than parse its first 512. The text belongs to the TIFF handle; parseMark copies the
  // parts out before the handle closes.
  return parseMark(std::string_view(description, ::strnlen(description, kLongestMark + 1)));
}

bool isImageWrittenBy(const boost::filesystem::path& path, const std::string& run) {
  const std::optional<ImageMark> mark = readImageMark(path);
  if (!mark || run.empty() || mark->run != run || mark->image != path.filename().string()) return false;
  try {
    const MemoryImagePtr image = readFromTiffFile(path, -1, -1);
    return pixelDigest(image->getRawDataPtr(0, 0), image->getByteSize()) == mark->pixels;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace kvr
