// Preprocessing driver: skips work already on disk, prepares the temporary
// directory, builds (or reloads) the mean flat and dark images, then runs the
// CPU or GPU radiograph preprocessing.

#include "Reconstruction.h"

#include "common/core/Errors.h"
#include "common/core/Log.h"
#include "RawFloatFile.h"
#include "common/image/AtomicFile.h"

#include <boost/filesystem.hpp>
#include <omp.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace fs = boost::filesystem;

namespace {

struct MeanKind {
  const char* cacheName;
  const char* progressText;
  const char* unreadableText;
  const char* sizeError;
  const char* generatedText;
  const char* reloadedText;
  const char* listName;
};

const MeanKind kFlat{"/meanFlat_%lldx%lld.raw",
                     "Computing mean reference image",
                     "Reconstruction : Cannot read reference image ",
                     "All flat images don't have the same size.",
                     "Mean flat image generated.",
                     "Mean flat image reloaded.",
                     "reference"};
const MeanKind kDark{"/meanDark_%lldx%lld.raw",
                     "Computing mean dark image",
                     "Reconstruction : Cannot read dark image ",
                     "All dark images don't have the same size.",
                     "Mean dark image generated.",
                     "Mean dark image reloaded.",
                     "dark"};

std::string cachePath(const ImageFileList& files, const MeanKind& kind, int64_t w, int64_t h) {
  char name[96];
  std::snprintf(name, sizeof name, kind.cacheName, static_cast<long long>(w), static_cast<long long>(h));
  return files.getPath(0).parent_path().string() + name;
}

void addInto(std::vector<float>& sum, const float* pixels) {
  const int64_t n = int64_t(sum.size());
#pragma omp parallel for schedule(static)
  for (int64_t k = 0; k < n; ++k) sum[k] += pixels[k];
}

void divideBy(std::vector<float>& sum, float count) {
  const int64_t n = int64_t(sum.size());
#pragma omp parallel for schedule(static)
  for (int64_t k = 0; k < n; ++k) sum[k] /= count;
}

}  // namespace

std::string Reconstruction::preprocessingKeyPath() const { return processedProjectionsPath + ".key"; }

// Every input file by name, size and time of its last write (a run rewrites
// them), then every setting the stack depends on.
std::string Reconstruction::preprocessingKey() const {
  std::ostringstream key;
  key.precision(9);
  const auto list = [&key](const char* name, const ImageFileList& files) {
    for (const fs::path& path : files.paths) {
      boost::system::error_code error;
      const auto size = fs::file_size(path, error);
      const auto time = fs::last_write_time(path, error);
      key << name << ' ' << path.string() << ' ' << (error ? 0 : size) << ' ' << (error ? 0 : time) << '\n';
    }
  };
  list("projection", projectionFiles);
  list("reference", referenceFiles);
  list("dark", darkFiles);
  key << "size " << width << ' ' << height << ' ' << nProjections << '\n'
      << "pixel " << pixelSizeX << ' ' << pixelSizeY << '\n'
      << "rampFilter " << doRampFilter << ' ' << apodizationStart << '\n'
      << "phase " << deltaOverBeta << ' ' << sampleCameraDist << ' ' << waveLength << '\n'
      << "gpu " << useGPU << ' ' << minTransmission << '\n';
  return key.str();
}

// The stack is reused only for the inputs and settings it was made from: its
// key beside it says which. A stack without its key (an earlier version, a
// run interrupted between the two) is made again.
bool Reconstruction::preprocessingDone(const std::string& key) const {
  boost::system::error_code statusError;
  if (!fs::exists(processedProjectionsPath, statusError)) return false;
  std::ifstream in(preprocessingKeyPath(), std::ios::binary);
  std::ostringstream stored;
  stored << in.rdbuf();
  return in && stored.str() == key;
}

void Reconstruction::preprocessing() {
  if (projectionFiles.size() == 0) return;
  boost::system::error_code statusError;
  const std::string key = preprocessingKey();
  if (preprocessingDone(key)) {
    KVR_LOG(info) << "Radio preprocessing already done";
    return;
  }
  if (fs::exists(processedProjectionsPath, statusError))
    KVR_LOG(info) << "The preprocessed stack was made from other projections or settings: it is made again";
  // Gone before the stack changes: a key never stands beside another stack.
  fs::remove(preprocessingKeyPath(), statusError);
  KVR_LOG(info) << "Do preprocess: " << processedProjectionsPath;
  if (!fs::exists(tmpDirectory, statusError)) {
    boost::system::error_code createError;
    if (!fs::create_directory(tmpDirectory, createError)) {
      KVR_THROW(std::invalid_argument, "Couldn't create the temporary directory: " + tmpDirectory);
    }
  }
  KVR_LOG(info) << "Starting reconstruction radio preprocessing";
  const int n = threadCount();
  omp_set_num_threads(n);
  KVR_LOG(info) << "Number of CPU threads: " << n;

  std::vector<float> meanFlat, meanDark;
  if (!meanImage(referenceFiles, true, meanFlat) || !meanImage(darkFiles, false, meanDark)) return;
  if (isCanceled()) return;
  if (useGPU) {
    radioPreprocessingGPU(meanFlat, meanDark);
  } else {
    radioPreprocessingCPU(meanFlat, meanDark);
  }
  // The stack is whole once it has its name.
  if (!fs::exists(processedProjectionsPath, statusError)) return;
  kvr::AtomicFile keyFile(preprocessingKeyPath());
  {
    std::ofstream out(keyFile.temporary().string(), std::ios::binary | std::ios::trunc);
    out << key;
    if (!out.flush())
      KVR_THROW(std::runtime_error, "Reconstruction.preprocessing: cannot write " + preprocessingKeyPath());
  }
  keyFile.commit("Reconstruction.preprocessing");
}

// The cache's name, not its content, decides reuse: any file of that name is
// reloaded. It is written in one piece (temporary name, then rename), so an
// interrupted run cannot leave a truncated cache behind.
bool Reconstruction::meanImage(const ImageFileList& files, bool isFlat, std::vector<float>& mean) {
  const MeanKind& kind = isFlat ? kFlat : kDark;
  if (files.size() == 0) {
    KVR_THROW(std::invalid_argument,
              std::string("Reconstruction.preprocessing: the ") + kind.listName + " image list is empty");
  }
  const size_t pixels = size_t(width) * size_t(height);
  const std::string cache = cachePath(files, kind, width, height);
  mean.assign(pixels, 0.0f);
  if (fs::exists(cache)) {
    recon::readFloatsPrefix(cache, mean);
    KVR_LOG(info) << kind.reloadedText;
    return true;
  }
  if (isFlat) KVR_LOG(info) << "File doesn't exist: " << cache;
  startProgress(int(files.size()), kind.progressText);

  size_t imagesRead = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    if (isCanceled()) return false;
    const MemoryImagePtr image = files.readImage(i);
    const size_t count = image ? size_t(image->sizeX * image->sizeY) : 0;
    if (count == 0) {
      KVR_LOG(warning) << kind.unreadableText << files.getPath(i);
      continue;
    }
    // The first readable flat sets the size the other flats must share; darks
    // are compared with the projections directly.
    if (isFlat && imagesRead == 0) mean.assign(count, 0.0f);
    if (count != mean.size()) KVR_THROW(std::invalid_argument, kind.sizeError);
    addInto(mean, float32Pixels(*image, files.getPath(i).string()));
    ++imagesRead;
    stepDone();
  }
  if (imagesRead == 0) {
    KVR_THROW(std::invalid_argument,
              std::string("Reconstruction.preprocessing: none of the ") + kind.listName + " images could be read");
  }
  if (mean.size() != pixels) {
    KVR_THROW(std::invalid_argument, std::string("Reconstruction.preprocessing: the ") + kind.listName +
                                         " images have " + std::to_string(mean.size()) +
                                         " pixels, the projections " + std::to_string(width) + " x " +
                                         std::to_string(height));
  }
  divideBy(mean, float(imagesRead));
  KVR_LOG(info) << kind.generatedText;
  recon::writeFloatsAtomically("Reconstruction.preprocessing", cache, mean);
  return true;
}
