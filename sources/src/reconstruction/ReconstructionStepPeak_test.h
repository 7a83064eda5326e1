#pragma once
// One step of a reconstruction run alone in a program of its own, so that
// its resident peak is its own (no test's pages before it, no OpenMP pool of
// an earlier test, which a forked child could not use), and the engine the
// test builds to ask the model about the same run.
//
// The series: <folder>/<side>/{proj,ref,dark}, float32 images of side x
// side pixels with a pixel size for the phase retrieval.

#include "GpuPreprocessingRun.h"
#include "Reconstruction.h"
#include "ReconstructionMemory.h"
#include "ReconstructionTestFiles_test.h"

#include <boost/filesystem.hpp>
#include <glm/glm.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace recon::test {

struct PeakRun {
  std::string step;  // "means", "preprocessing", "paganin", "stack", "backprojection"
  int side = 0;      // pixels of the detector's side
  int projections = 0;
  int threads = 0;
  int volume = 0;  // voxels of the volume's side
};

// Padded samples of a batch of the stack step: two radiographs' worth, so
// that the pipeline holds its most batches.
inline int64_t stackBudget(const Reconstruction& e) {
  const GpuPreprocessingPlan plan = planGpuPreprocessing(preprocessingSettings(e));
  return 2 * plan.padWidth * plan.padHeight;
}

inline boost::filesystem::path seriesFolder(const boost::filesystem::path& folder, const PeakRun& run) {
  return folder / (std::to_string(run.side) + "-" + std::to_string(run.projections));
}

inline void writePeakSeries(const boost::filesystem::path& folder, const PeakRun& run) {
  const size_t pixels = size_t(run.side) * size_t(run.side);
  const boost::filesystem::path series = seriesFolder(folder, run);
  std::vector<std::vector<float>> projections;
  for (int i = 0; i < run.projections; ++i) {
    std::vector<float> image(pixels);
    for (size_t k = 0; k < pixels; ++k) image[k] = 300.0f + float((k * 7 + size_t(i) * 13) % 400);
    projections.push_back(std::move(image));
  }
  writeSeries(series / "proj", "proj", projections, run.side, run.side);
  writeSeries(series / "ref", "ref", std::vector<std::vector<float>>(2, std::vector<float>(pixels, 1000.0f)), run.side,
              run.side);
  writeSeries(series / "dark", "dark", std::vector<std::vector<float>>(2, std::vector<float>(pixels, 10.0f)), run.side,
              run.side);
}

inline ImageFileList listOf(const boost::filesystem::path& dir, const std::string& prefix, int count) {
  ImageFileList list;
  for (int i = 0; i < count; ++i) list.addPath((dir / (prefix + "_" + std::to_string(1000 + i) + ".tif")).string());
  return list;
}

// The volume's voxel (x, y, z) seen at pixel (x, z) scaled to the detector:
// every slab reaches every row.
inline std::shared_ptr<Reconstruction> peakEngine(const boost::filesystem::path& folder, const PeakRun& run) {
  const boost::filesystem::path series = seriesFolder(folder, run);
  auto e = std::make_shared<Reconstruction>();
  e->tmpDirectory = (series / "tmp").string();
  glm::mat4 m(0.0f);
  const float scale = run.volume > 0 ? float(run.side) / float(run.volume) : 1.0f;
  m[0][0] = scale;
  m[2][1] = scale;
  m[3][3] = 1.0f;
  e->setInputs(listOf(series / "proj", "proj", run.projections), std::vector<glm::mat4>(size_t(run.projections), m),
               listOf(series / "ref", "ref", 2), listOf(series / "dark", "dark", 2));
  e->Nthreads = run.threads;
  e->setOutputPrefix((series / "rec").string());
  e->volumeSizeX = e->volumeSizeY = e->volumeSizeZ = run.volume;
  e->pixelSizeAtRotationAxis = 1e-5f;
  e->doRampFilter = true;
  if (run.step == "paganin") {
    e->deltaOverBeta = 100.0f;
    e->sampleCameraDist = 0.5f;
    e->waveLength = 5e-11f;
  }
  return e;
}

// What the model says the step holds at its peak, its threads' reservations
// aside (a control group counts the pages alone).
inline double modelBytes(const Reconstruction& e, const PeakRun& run) {
  const kvr::MemoryBound pages = kvr::MemoryBound::controlGroup;
  if (run.step == "means") return meanImagesStep(e, pages).bytes();
  if (run.step == "stack") return std::max(meanImagesStep(e, pages).bytes(), stackStep(e, pages, stackBudget(e)).bytes());
  if (run.step == "backprojection") return backprojectionStep(e, pages).bytes();
  return std::max(meanImagesStep(e, pages).bytes(), preprocessingStep(e, pages).bytes());
}

}  // namespace recon::test
