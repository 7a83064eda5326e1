#pragma once
// Test helpers: float32 TIFF images on disk, image lists and raw float files,
// for driving a Reconstruction through its files.

#include "common/image/ImageFileUtils.h"
#include "common/image/AtomicFile.h"
#include "Reconstruction.h"
#include "common/testsupport/TempDir.h"

#include <boost/filesystem.hpp>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace recon::test {

inline void writeFloatTiff(const std::string& path, std::vector<float> pixels, int width, int height,
                           double pixelSize = 1e-5) {
  MemoryImagePtr image = wrapMemoryImage<float>(pixels.data(), size_t(width), size_t(height), 1);
  image->pixelSizeX = pixelSize;
  image->pixelSizeY = pixelSize;
  writeToTiffFile(path, *image);
}

// Writes one image per entry as <dir>/<prefix>_<index>.tif and lists them in order.
inline ImageFileList writeSeries(const boost::filesystem::path& dir, const std::string& prefix,
                                 const std::vector<std::vector<float>>& images, int width, int height,
                                 double pixelSize = 1e-5) {
  boost::filesystem::create_directories(dir);
  ImageFileList list;
  for (size_t i = 0; i < images.size(); ++i) {
    const std::string path = (dir / (prefix + "_" + std::to_string(1000 + i) + ".tif")).string();
    writeFloatTiff(path, images[i], width, height, pixelSize);
    list.addPath(path);
  }
  return list;
}

// True when the folder holds the temporary file of an unfinished write.
inline bool holdsTemporaryFile(const boost::filesystem::path& folder) {
  for (const auto& entry : boost::filesystem::directory_iterator(folder))
    if (kvr::isTemporaryFileName(entry.path().filename().string())) return true;
  return false;
}

inline std::vector<float> readFloats(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<float> values(size_t(in.tellg()) / sizeof(float));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(values.data()), std::streamsize(values.size() * sizeof(float)));
  return values;
}

// Cancels the engine from inside its progress callback once `afterSteps`
// reports with a positive fraction have arrived for a step whose text begins
// with `step` (the callback runs on the engine's worker threads, as the GUI's does).
inline void cancelWhen(const std::shared_ptr<Reconstruction>& engine, const std::string& step, int afterSteps) {
  auto seen = std::make_shared<std::atomic<int>>(0);
  Reconstruction* raw = engine.get();
  engine->setProgressCallback([raw, seen, step, afterSteps](float fraction, float, std::string text) {
    if (fraction > 0.0f && text.rfind(step, 0) == 0 && ++*seen >= afterSteps) {
      std::lock_guard<std::mutex> lock(raw->mutex);
      raw->canceled = true;
    }
  });
}

}  // namespace recon::test
