// The set-up figures computed on a worker thread: dataLoaded or error, then
// finished, and the worker deletes itself.

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

#include "common/core/Log.h"
#include "interface/testing/QtPrinters.h"
#include "interface/workers/DataWorker.h"
#include "interface/workers/WorkerTestSupport_test.h"
#include "interface/workers/WorkerThread.h"

namespace {

class DataWorkerTest : public ::testing::Test {
protected:
  void SetUp() override { world = workers::test::smallWorld(project); }

  void run() {
    auto* w = new DataWorker(&world);
    worker = w;
    thread = workers::startOnThread(w, [this](DataWorker* w) {
      QObject::connect(w, &DataWorker::dataLoaded, &owner.context, [this](const Spectrum& s, const NoisePtr& n) {
        owner.received << "dataLoaded";
        spectrum = s;
        noise = n;
      });
      QObject::connect(w, &DataWorker::error, &owner.context,
                       [this](const QString& message) { owner.received << "error: " + message; });
      QObject::connect(w, &DataWorker::finished, &owner.context, [this] { owner.received << "finished"; });
    });
    ASSERT_TRUE(workers::test::endedAndDeleted(thread, worker));
  }

  kvr::test::TempDir project;
  World world;
  workers::test::Owner owner;
  QPointer<DataWorker> worker;
  QPointer<QThread> thread;
  Spectrum spectrum;
  NoisePtr noise;
};

// One 20 keV band without noise: the flat-field counts are the photons per
// pixel times what the chain makes of one photon, so they are positive and
// finite; the mean detected energy is the line's.
TEST_F(DataWorkerTest, FiguresOfTheSetUpThenFinished) {
  run();
  EXPECT_EQ(owner.received, (QStringList{"dataLoaded", "finished"}));
  ASSERT_FALSE(spectrum.energies.empty());
  EXPECT_NEAR(spectrum.getMeanDetectedEnergy(), render::test::lineEnergy, 1.0);
  ASSERT_TRUE(noise);
  EXPECT_EQ(noise.use_count(), 1);
  EXPECT_FALSE(noise->useGpu);
  EXPECT_TRUE(noise->counts > 0.0f && std::isfinite(noise->counts)) << noise->counts;
}

TEST_F(DataWorkerTest, SetUpWhoseSpectrumFailsGivesErrorThenFinished) {
  world.filters = {{"Qq2", 0.001, 1000.0}};
  kvr::log::CaptureSink log;
  run();

  ASSERT_EQ(owner.received.size(), 2) << owner.received.join(" | ").toStdString();
  const QString prefix = "error: Error while computing the simulation informations.\nException: \n";
  EXPECT_TRUE(owner.received[0].startsWith(prefix)) << owner.received[0].toStdString();
  EXPECT_TRUE(owner.received[0].contains("filter formula \"Qq2\"")) << owner.received[0].toStdString();
  EXPECT_EQ(owner.received[1], "finished");
  EXPECT_TRUE(log.contains("Error while computing the simulation informations.\nException: \nSpectrum::init"));
}

TEST(DataWorker, RefusesANullWorld) { EXPECT_THROW(DataWorker(nullptr), std::invalid_argument); }

}  // namespace
