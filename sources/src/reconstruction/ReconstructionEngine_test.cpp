/*
 * Checks the engine's state and bookkeeping without running a reconstruction: its defaults, what
 * setInputs takes from the image headers, and the progress arithmetic. The input tests write small
 * image series into a temporary directory or pass empty lists. The progress tests share a fixture
 * whose callback records each report, so they can compare fractions and remaining times after
 * driving the step counters by hand.
 */
#include "Reconstruction.h"
#include "ReconstructionTestFiles_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <thread>

namespace {

TEST(ReconstructionEngine, StartsWithTheDocumentedDefaults) {
  Reconstruction engine;
  EXPECT_FALSE(engine.isCanceled());
  EXPECT_TRUE(engine.doRampFilter);
  EXPECT_EQ(engine.apodizationStart, 0.2f);
  EXPECT_EQ(engine.minTransmission, 0.001f);
  EXPECT_EQ(engine.deltaOverBeta, 0.0f);
  EXPECT_EQ(engine.pixelSizeAtRotationAxis, 0.0f);  // not set: the caller must give it
  EXPECT_EQ(engine.angleRange, 360.0f);
  EXPECT_EQ(engine.Nthreads, 1);
  EXPECT_FALSE(engine.useGPU);
  EXPECT_EQ(engine.gpuId, 0);
  EXPECT_EQ(engine.unusedId, -1);
  EXPECT_EQ(engine.subStepCount, 1);
  EXPECT_EQ(engine.subStepsDone, 0);
  engine.progressCallback(0.5f, 1.0f, "no-op");  // the default callback accepts calls
}

TEST(ReconstructionEngine, TakesSizesAndCalibrationFromTheFirstProjection) {
  kvr::test::TempDir dir;
  const std::vector<std::vector<float>> images(3, std::vector<float>(10 * 4, 1.0f));
  Reconstruction engine;
  engine.tmpDirectory = dir.file("tmp");
  const ImageFileList projections = recon::test::writeSeries(dir.path(), "proj", images, 10, 4);
  // The projections also stand in for references and darks, which setInputs holds to the same 10 x
  // 4 size.
  engine.setInputs(projections, std::vector<glm::mat4>(3, glm::mat4(1.0f)), projections, projections);
  EXPECT_EQ(engine.width, 10);
  EXPECT_EQ(engine.height, 4);
  EXPECT_EQ(engine.nProjections, 3);
  EXPECT_TRUE(std::abs(engine.pixelSizeX - 1e-5f) < 1e-10f) << engine.pixelSizeX;
  EXPECT_TRUE(std::abs(engine.pixelSizeY - 1e-5f) < 1e-10f) << engine.pixelSizeY;
  EXPECT_EQ(engine.processedProjectionsPath, dir.file("tmp") + "/processedProjs_10x4x3.raw");
  EXPECT_EQ(engine.matrices.size(), 3u);
}

TEST(ReconstructionEngine, RejectsAnEmptyProjectionList) {
  Reconstruction engine;
  // The empty list is refused before any header is read, so no files are needed.
  EXPECT_THROW(engine.setInputs({}, {}, {}, {}), std::invalid_argument);
}

struct Report {
  float fraction, remaining;
  std::string step;
};

class ReconstructionProgress : public ::testing::Test {
protected:
  void SetUp() override {
    engine.setProgressCallback([this](float f, float r, std::string s) {
      // stepDone runs the callback on the calling thread, so parallel steps would otherwise grow
      // the vector concurrently.
      std::lock_guard<std::mutex> lock(reportsMutex);
      reports.push_back({f, r, s});
    });
  }
  Reconstruction engine;
  std::mutex reportsMutex;
  std::vector<Report> reports;
};

TEST_F(ReconstructionProgress, ReportsFractionsAndRemainingTime) {
  engine.startProgress(4, "step m");
  // startProgress itself sends the first report, with -1 because no time can be estimated yet.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].fraction, 0.0f);
  EXPECT_EQ(reports[0].remaining, -1.0f);
  EXPECT_EQ(reports[0].step, "step m");
  engine.stepDone();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  engine.stepDone();
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[2].fraction, 0.5f);
  // Half done: the remaining time equals the elapsed time.
  EXPECT_TRUE(reports[2].remaining >= 0.015f && reports[2].remaining < 1.0f) << reports[2].remaining;
}

TEST_F(ReconstructionProgress, CountsSubStepsInsideTheCurrentStep) {
  engine.startProgress(2, "s");
  engine.stepDone();
  engine.setSubStepCount(4);
  engine.subStepDone();
  // One whole step plus one of four sub-steps, over two steps: (1 + 0.25) / 2 = 0.625.
  EXPECT_EQ(reports.back().fraction, 0.625f);
}

TEST_F(ReconstructionProgress, CountsEveryStepFromManyThreads) {
  engine.startProgress(800, "s");
#pragma omp parallel for num_threads(8)
  for (int i = 0; i < 800; ++i) engine.stepDone();
  EXPECT_EQ(engine.stepsDone.load(), 800);
  // Reports from different threads may arrive out of order, so the last one need not be the
  // largest. The atomic counter still gives exactly one thread the value 800, hence one fraction
  // of 800 / 800 = 1.
  float highest = 0.0f;
  for (const Report& r : reports) highest = std::max(highest, r.fraction);
  EXPECT_EQ(highest, 1.0f);
}

}  // namespace
