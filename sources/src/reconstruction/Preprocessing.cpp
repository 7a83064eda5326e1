// Preprocessing driver: skips work already on disk, prepares the temporary
// directory, builds (or reloads) the mean flat and dark images, then runs the
// CPU or GPU radiograph preprocessing.

#include "Reconstruction.h"

#include "common/core/Errors.h"
#include "common/core/Log.h"
#include "common/image/InputKinds.h"
#include "RawFloatFile.h"
#include "common/image/MadeFrom.h"

#include <boost/filesystem.hpp>
#include <omp.h>

#include <cstdio>

namespace fs = boost::filesystem;

namespace {

struct MeanKind {
  const char* cacheName;
  const char* progressText;
  const char* unreadableText;
  const char* sizeError;
  const char* generatedText;
  const char* reloadedText;
  const char* remadeText;
  const char* listName;
  const char* inputs;
};

const MeanKind kFlat{"/meanFlat_%lldx%lld.raw",
                     "Computing mean reference image",
                     "Reconstruction : Cannot read reference image ",
                     "All flat images don't have the same size.",
                     "Mean flat image generated.",
                     "Mean flat image reloaded.",
                     "Mean flat image made again, not reloaded from ",
                     "reference",
                     kvr::inputs::kReferenceImages};
const MeanKind kDark{"/meanDark_%lldx%lld.raw",
                     "Computing mean dark image",
                     "Reconstruction : Cannot read dark image ",
                     "All dark images don't have the same size.",
                     "Mean dark image generated.",
                     "Mean dark image reloaded.",
                     "Mean dark image made again, not reloaded from ",
                     "dark",
                     kvr::inputs::kDarkImages};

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

std::vector<std::string> Reconstruction::filesWritten() const {
  std::vector<std::string> files{processedProjectionsPath, volumePath()};
  if (referenceFiles.size() > 0) files.push_back(cachePath(referenceFiles, kFlat, width, height));
  if (darkFiles.size() > 0) files.push_back(cachePath(darkFiles, kDark, width, height));
  return files;
}

std::string Reconstruction::preprocessingKeyPath() const { return kvr::recordPathOf(processedProjectionsPath).string(); }

// Every input file as it is now, then every setting the stack depends on.
kvr::MadeFrom Reconstruction::preprocessingSources() const {
  kvr::MadeFrom made;
  made.setting("size", std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(nProjections))
      .setting("pixelSizeX", pixelSizeX)
      .setting("pixelSizeY", pixelSizeY)
      .setting("rampFilter", doRampFilter)
      .setting("deltaOverBeta", deltaOverBeta)
      .setting("sampleCameraDist", sampleCameraDist)
      .setting("waveLength", waveLength)
      .setting("gpu", useGPU)
      .setting("minTransmission", minTransmission)
      .inputs(kvr::inputs::kRadiographs, projectionFiles.paths)
      .inputs(kvr::inputs::kReferenceImages, referenceFiles.paths)
      .inputs(kvr::inputs::kDarkImages, darkFiles.paths);
  // The apodization shapes the ramp filter alone.
  if (doRampFilter) made.setting("apodizationStart", apodizationStart);
  return made;
}

// The stack is reused only while the record beside it matches the inputs and
// settings now. A stack without its record (an earlier version, a run
// interrupted between the two) is made again.
kvr::RecordCheck Reconstruction::preprocessingDone(const kvr::MadeFrom& sources) const {
  return kvr::checkRecord(preprocessingKeyPath(), kvr::MadeFrom(sources).output(processedProjectionsPath));
}

void Reconstruction::preprocessing() {
  if (projectionFiles.size() == 0) return;
  boost::system::error_code statusError;
  kvr::MadeFrom sources = preprocessingSources();
  const kvr::RecordCheck done = preprocessingDone(sources);
  if (done) {
    KVR_LOG(info) << "Radio preprocessing already done";
    return;
  }
  if (fs::exists(processedProjectionsPath, statusError))
    KVR_LOG(info) << "The preprocessed stack is made again: " << done.reason;
  // Asked before the mean images take their memory, and for the
  // back-projection too: a run that cannot end is refused before its first
  // hour of work.
  checkMemory(true, kvr::memoryRoom());
  KVR_LOG(debug) << "Do preprocess: " << kvr::excerpt(processedProjectionsPath);
  if (!fs::exists(tmpDirectory, statusError)) {
    boost::system::error_code createError;
    if (!fs::create_directory(tmpDirectory, createError)) {
      KVR_THROW(std::invalid_argument, "Couldn't create the temporary directory: " + kvr::excerpt(tmpDirectory));
    }
  }
  KVR_LOG(debug) << "Starting reconstruction radio preprocessing";
  const int n = threadCount();
  omp_set_num_threads(n);
  KVR_LOG(debug) << "Number of CPU threads: " << n;

  std::vector<float> meanFlat, meanDark;
  if (!meanImages(meanFlat, meanDark)) return;
  if (useGPU) {
    radioPreprocessingGPU(meanFlat, meanDark);
  } else {
    radioPreprocessingCPU(meanFlat, meanDark);
  }
  // The stack is whole once it has its name, and this run's only once this
  // run gave it that name: a stopped run leaves the stack there before, and
  // its record, as they were.
  if (!processedWritten) return;
  kvr::replaceRecord(preprocessingKeyPath(), sources.output(processedProjectionsPath));
}

bool Reconstruction::meanImages(std::vector<float>& meanFlat, std::vector<float>& meanDark) {
  return meanImage(referenceFiles, true, meanFlat) && meanImage(darkFiles, false, meanDark) && !isCanceled();
}

// A cache is reloaded only while its record says it was made from these very
// images at this size: a cache of the same name beside another series (a new
// acquisition in the same folder) is made again. It is written in one piece
// (temporary name, then rename), then its record.
bool Reconstruction::meanImage(const ImageFileList& files, bool isFlat, std::vector<float>& mean) {
  const MeanKind& kind = isFlat ? kFlat : kDark;
  if (files.size() == 0) {
    KVR_THROW(std::invalid_argument,
              std::string("Reconstruction.preprocessing: the ") + kind.listName + " image list is empty");
  }
  const size_t pixels = size_t(width) * size_t(height);
  const std::string cache = cachePath(files, kind, width, height);
  mean.assign(pixels, 0.0f);
  const std::string record = kvr::recordPathOf(cache).string();
  kvr::MadeFrom sources;
  sources.setting("size", std::to_string(width) + " " + std::to_string(height)).inputs(kind.inputs, files.paths);
  boost::system::error_code statusError;
  if (fs::exists(cache, statusError)) {
    const kvr::RecordCheck check = kvr::checkRecord(record, kvr::MadeFrom(sources).output(cache));
    if (check) {
      recon::readFloatsPrefix(cache, mean);
      KVR_LOG(info) << kind.reloadedText;
      return true;
    }
    KVR_LOG(info) << kind.remadeText << kvr::excerpt(cache) << ": " << check.reason;
  } else if (isFlat) {
    KVR_LOG(debug) << "File doesn't exist: " << kvr::excerpt(cache);
  }
  startProgress(int(files.size()), kind.progressText);

  size_t imagesRead = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    if (isCanceled()) return false;
    const MemoryImagePtr image = files.readImage(i);
    const size_t count = image ? size_t(image->sizeX * image->sizeY) : 0;
    if (count == 0) {
      KVR_LOG(warning) << kind.unreadableText << kvr::quotedPath(files.getPath(i));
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
  kvr::replaceRecord(record, sources.output(cache));
  return true;
}
