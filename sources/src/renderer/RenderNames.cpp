/*
 * Builds output paths by plain concatenation. No separator is added between prefix and name, so a
 * prefix must already end in its slash or underscore. The preview functions chain the others:
 * previewPrefix picks the folder, previewSeriesPrefix adds the mode's key, and previewImageStem
 * adds index 0.
 */
#include "RenderNames.h"

#include "world/PreviewFolder.h"
#include "world/ResultFiles.h"

#include <cstdio>

namespace {

std::string zeroFilled(int value, int digits) {
  char text[32];
  // The width is a minimum, so 7 with 4 digits gives "0007" while 12345 stays whole.
  std::snprintf(text, sizeof text, "%0*d", digits, value);
  return text;
}

}  // namespace

std::string seriesImageName(const std::string& seriesPrefix, int index, const std::string& format) {
  return seriesFileName(seriesPrefix, index, "." + format);
}

std::string componentImageName(const std::string& seriesPrefix, int index, int band, const std::string& format) {
  return seriesPrefix + zeroFilled(index, 4) + "_component_" + zeroFilled(band, 3) + "." + format;
}

std::string projectionSeriesPrefix(const std::string& prefix) { return prefix + "proj_"; }
std::string referenceSeriesPrefix(const std::string& prefix) { return prefix + "ref_"; }
std::string darkSeriesPrefix(const std::string& prefix) { return prefix + "dark_"; }

std::string previewSeriesPrefix(const std::string& prefix, World::RenderMode mode) {
  return prefix + World::getStrFromRender(mode) + "_";
}

std::string previewPrefix(const std::string& projectDirectory) {
  // Nowhere to write (a read-only project and an unwritable cache): the
  // project's own name, which the caller refuses to compute into.
  return previewFolder(projectDirectory).value_or(projectDirectory) + "/preview_";
}

std::string previewImageStem(const std::string& projectDirectory, World::RenderMode mode) {
  // Must stay equal to what seriesImageName writes for index 0, less the extension, or a lookup by
  // this stem misses the image.
  return previewSeriesPrefix(previewPrefix(projectDirectory), mode) + zeroFilled(0, 4);
}
