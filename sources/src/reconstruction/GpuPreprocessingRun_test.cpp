// The GPU preprocessing run (plan, files, pipeline, summary) with the host
// twin of the device stage standing in for the GPU.

#include "GpuPreprocessingRun.h"
#include "common/core/Log.h"
#include "PreprocessingStackHost.h"
#include "RawFloatFile.h"
#include "Reconstruction.h"
#include "ReconstructionTestFiles_test.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <stdexcept>

namespace fs = boost::filesystem;

namespace {

constexpr int kW = 12, kH = 5, kN = 7;
// Three 12 x 5 images per batch: batches of 3, 3 and 1.
constexpr int64_t kBudget = 3 * kW * kH;

// A fixed pattern that differs from image to image, so a swapped or misplaced batch shows up. With
// the fixture's flat of 2 and dark of 0.5, (v - dark) / (flat - dark) is exp(-0.01 m) for m from 0
// to 96, so the attenuation runs from 0 to 0.96.
std::vector<float> image(int index) {
  std::vector<float> v(size_t(kW) * kH);
  for (size_t k = 0; k < v.size(); ++k) {
    v[k] = 0.5f + 1.5f * std::exp(-0.01f * float((k * 7 + size_t(index) * 13) % 97));
  }
  return v;
}

class GpuPreprocessingRun : public ::testing::Test {
protected:
  // Each engine gets its own temporary directory, so the CPU and GPU results of one test do not
  // overwrite each other. The projections are written to the same place each time with the same
  // contents.
  std::shared_ptr<Reconstruction> engine(const std::string& tmp) {
    auto e = std::make_shared<Reconstruction>();
    e->tmpDirectory = dir.file(tmp);
    fs::create_directories(e->tmpDirectory);
    std::vector<std::vector<float>> images;
    for (int i = 0; i < kN; ++i) images.push_back(image(i));
    e->setInputs(recon::test::writeSeries(dir.path() / "proj", "proj", images, kW, kH),
                 std::vector<glm::mat4>(kN, glm::mat4(1.0f)), {}, {});
    e->doRampFilter = false;
    e->minTransmission = recon::kMinimumTransmission;  // the CPU path's floor, for equal results
    // More than one thread, so that the batches of 3 are read in parallel.
    e->Nthreads = 2;
    return e;
  }

  // The host twin of the device stage.
  recon::BatchProcessFactory hostDevice(Reconstruction& e) {
    return [&e, this](const recon::GpuPreprocessingPlan& plan, recon::StepTimes&) -> recon::BatchProcess {
      // Held by a shared_ptr because std::function needs a copyable callable; the processor lives
      // as long as the function returned here.
      auto device = std::make_shared<recon::host::BatchProcessor>(plan, recon::batchFilterSettings(e), flat, dark);
      return [device](int64_t, float* images, int count) {
        device->process(images, count);
        return true;
      };
    };
  }

  kvr::test::TempDir dir;
  std::vector<float> flat = std::vector<float>(size_t(kW) * kH, 2.0f);
  std::vector<float> dark = std::vector<float>(size_t(kW) * kH, 0.5f);
};

// The CPU path's file is the reference: the batched run must give the same samples in the same
// order, leave no temporary file, and report its progress and timings.
TEST_F(GpuPreprocessingRun, WritesWhatTheCpuPathWritesBatchByBatch) {
  auto cpu = engine("cpu");
  cpu->radioPreprocessingCPU(flat, dark);
  auto gpu = engine("gpu");
  std::vector<float> fractions;
  // The callback is reached through stepDone() in the saver, which may run on another thread than
  // the test, so the vector is guarded.
  std::mutex fractionsMutex;
  gpu->setProgressCallback([&](float f, float, std::string text) {
    std::lock_guard<std::mutex> lock(fractionsMutex);
    fractions.push_back(f);
    EXPECT_EQ(text, "Preprocessing radiographs GPU - stand-in (id:0)");
  });
  // The batches and timings are debug lines.
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);
  kvr::log::CaptureSink log;
  recon::preprocessInBatches(*gpu, "stand-in (id:0)", hostDevice(*gpu), kBudget);

  const std::vector<float> expected = recon::test::readFloats(cpu->processedProjectionsPath);
  const std::vector<float> got = recon::test::readFloats(gpu->processedProjectionsPath);
  // 12 * 5 * 7 = 420 samples. The size is asserted first because the loop below indexes both
  // vectors by it.
  ASSERT_EQ(got.size(), size_t(kW) * kH * kN);
  for (size_t k = 0; k < got.size(); ++k) ASSERT_TRUE(std::abs(got[k] - expected[k]) < 1e-6f) << k;
  EXPECT_FALSE(recon::test::holdsTemporaryFile(fs::path(gpu->processedProjectionsPath).parent_path()));
  EXPECT_EQ(fractions.size(), 4u);  // the start, then one step per batch saved
  EXPECT_EQ(fractions.back(), 1.0f);
  for (const char* line :
       {"Loading started for batch:2", "Processing started for batch:2", "Saving started for batch:2",
        "============ RUN TIME SUMMARY ============", "\tInitialization\t", "\tImage loading\t", "\tImage saving\t",
        "Preprocessing radiographs GPU done in "})
    EXPECT_TRUE(log.contains(line)) << line;
}

TEST(LogBatchLayout, WritesTheMarginsBatchesAndValuesWithSixDecimals) {
  recon::PreprocessingSettings s;
  s.width = 960;
  s.height = 100;
  s.nProjections = 10;
  s.doRampFilter = true;
  // 960 columns pad to 2048, leaving 544 per side. A frame takes 2048 * 100 samples, so the
  // default budget holds 655 and all 10 images fit in one batch.
  const recon::GpuPreprocessingPlan plan = recon::planGpuPreprocessing(s);
  // The layout is for whoever tunes the engine: a debug block.
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);
  kvr::log::CaptureSink log;
  // A wavelength of 5e-11 shows as 0.000000 with six decimals, which is the text expected below.
  recon::logBatchLayout(plan, 2048, 5e-11f);
  for (const char* line : {"\tLeft margin:544 Right margin:544", "\tTop margin:0 Bottom margin:0",
                           "\tNumber of batches:1 Batch size:10", "\tNx2:2048 Pitch:2048", "\twaveLength:0.000000",
                           "\tpaganinSize:0.000000"})
    EXPECT_TRUE(log.contains(line)) << line;
}

TEST_F(GpuPreprocessingRun, AFailingDeviceStageStopsTheRunAndLeavesNoFile) {
  auto e = engine("gpu");
  const recon::BatchProcessFactory failing = [](const recon::GpuPreprocessingPlan&,
                                                recon::StepTimes&) -> recon::BatchProcess {
    return [](int64_t b, float*, int) -> bool {
      // Fails on the second batch, when the first may already be in the temporary file; that
      // partial output must go too.
      if (b == 1) throw std::runtime_error("device lost");
      return true;
    };
  };
  EXPECT_THROW(recon::preprocessInBatches(*e, "stand-in", failing, kBudget), std::runtime_error);
  EXPECT_FALSE(fs::exists(e->processedProjectionsPath));
  EXPECT_FALSE(recon::test::holdsTemporaryFile(fs::path(e->processedProjectionsPath).parent_path()));
}

TEST_F(GpuPreprocessingRun, AnUnreadableProjectionReachesTheCaller) {
  auto e = engine("gpu");
  // Projection 4 belongs to batch 1 (projections 3 to 5). It is replaced by a 2 x 2 image where 12
  // x 5 is expected, so the read fails inside the loader's parallel loop. The exception has to
  // pass through that loop and the pipeline with its type intact.
  recon::test::writeFloatTiff(e->projectionFiles.getPath(4).string(), std::vector<float>(4, 1.0f), 2, 2);
  EXPECT_THROW(recon::preprocessInBatches(*e, "stand-in", hostDevice(*e), kBudget), std::invalid_argument);
  EXPECT_FALSE(fs::exists(e->processedProjectionsPath));
}

TEST_F(GpuPreprocessingRun, ACancelRemovesTheFileAndStillLogsTheSummary) {
  auto e = engine("gpu");
  const recon::BatchProcessFactory cancelling = [&e](const recon::GpuPreprocessingPlan&,
                                                     recon::StepTimes&) -> recon::BatchProcess {
    return [&e](int64_t b, float*, int) {
      // Batch 0 passes and batch 1 raises the cancel, as a user would in the middle of a run.
      // Returning false keeps batch 1 from being saved.
      if (b < 1) return true;
      std::lock_guard<std::mutex> lock(e->mutex);
      e->canceled = true;
      return false;
    };
  };
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);
  kvr::log::CaptureSink log;
  // No EXPECT_THROW here: a cancelled run returns normally, unlike a failed one.
  recon::preprocessInBatches(*e, "stand-in", cancelling, kBudget);
  EXPECT_FALSE(fs::exists(e->processedProjectionsPath));
  EXPECT_FALSE(recon::test::holdsTemporaryFile(fs::path(e->processedProjectionsPath).parent_path()));
  EXPECT_TRUE(log.contains("============ RUN TIME SUMMARY ============"));
  EXPECT_LE(e->stepsDone.load(), 1);  // only batch 0 can have been saved
}

}  // namespace
