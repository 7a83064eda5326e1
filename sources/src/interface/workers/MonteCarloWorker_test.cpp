// The Monte Carlo worker on a real thread with the real engine on its CPU
// path (16 x 16 panel of 1 mm pixels, a 1 mm water cube, one batch per
// angle), started the way the projection tab starts it: its ending handlers
// delete it.

#include <QPointer>
#include <QTest>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "common/testsupport/TempDir.h"
#include "interface/bus/MetaTypes.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/testing/QtPrinters.h"
#include "interface/workers/MonteCarloWorker.h"
#include "interface/workers/WorkerTestSupport_test.h"
#include "interface/workers/WorkerThread.h"
#include "runs/RunsTestSupport_test.h"

namespace {

namespace fs = boost::filesystem;

struct Progress {
  float percent, remaining;
  QString step;
};

class MonteCarloWorkerTest : public ::testing::Test {
protected:
  void SetUp() override {
    registerMetaTypes();
    world = runs::test::projectWorld(16, true, project);
    world.detector.screen.pixelSize_X = world.detector.screen.pixelSize_Y = 1e-3;
    SampleComponent cube = raster::test::makeComponent(raster::test::makeCube(0.5f), 1000.0);
    cube.objectSample.setMaterialFormula("H2O");
    world.sampleComponents.push_back(cube);
    world.Nparticles = 5000;
    fs::create_directories(world.projectionsDirectory);
    // A writer of the run asked for a name its plan does not list fails.
    runs::namesOffThePlanFail(true);
  }
  void TearDown() override { runs::namesOffThePlanFail(false); }

  MonteCarloWorker* makeWorker(bool drawPhotons, bool fullTomography) {
    auto* w = new MonteCarloWorker(world);
    w->drawPhotons = drawPhotons;
    w->fullTomography = fullTomography;
    // A tomography is the scatter stage of a full run, on that run's plan.
    if (fullTomography) w->plan = runs::test::scatterChainPlan(world);
    worker = w;
    return w;
  }

  void run(MonteCarloWorker* w) {
    thread = workers::startOnThread(w, [&](MonteCarloWorker* w) {
      QObject::connect(w, &MonteCarloWorker::progress, &owner.context,
                       [this](float percent, float remaining, const QString& step) {
                         progress.push_back({percent, remaining, step});
                       });
      owner.recordEnds(w);
    });
    ASSERT_TRUE(workers::test::endedAndDeleted(thread, worker));
  }

  std::string scatterImage(int index) const {
    char name[64];
    std::snprintf(name, sizeof name, "/MCS_scatter_filtered_%04d.tif", index);
    return world.projectionsDirectory + name;
  }

  kvr::test::TempDir project;
  World world;
  workers::test::Owner owner;
  std::vector<Progress> progress;
  QPointer<MonteCarloWorker> worker;
  QPointer<QThread> thread;
};

TEST_F(MonteCarloWorkerTest, PreviewWritesItsFourImagesWithTheProgressOfEveryPhase) {
  world.n = 7;
  world.startingAngle = 30.0;
  run(makeWorker(false, false));
  EXPECT_EQ(owner.received, QStringList{"finished(false)"});
  for (const char* part : {"direct_", "scatter_", "scatter_filtered_", "total_"})
    EXPECT_TRUE(fs::exists(project.file(std::string("preview_MCS_") + part + "0000.tif"))) << part;
  EXPECT_TRUE(fs::is_empty(world.projectionsDirectory));

  const QString engine = "Monte Carlo Simulation (CPU)", adding = "Adding objects to the simulation";
  struct Expected {
    float percent, remaining;
    QString step;
  };
  const std::vector<Expected> expected{
      {-1, -1, "Initializing MCS"},   {0, -1, engine},
      {0, -1, adding},                {100, 0, adding},
      {-1, -1, "Creating particle manager"}, {-1, -1, "Creating the source"},
      {-1, -1, "Creating the detector"},     {-1, -1, "Initializing simulation"},
      {0, -1, engine},                {100, 0, engine}};
  ASSERT_EQ(progress.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(progress[k].step, expected[k].step);
    EXPECT_EQ(progress[k].percent, expected[k].percent);
    // A counted unit done leaves no time to go once the step is complete.
    if (expected[k].remaining < 0) {
      EXPECT_EQ(progress[k].remaining, -1.0f);
    } else {
      EXPECT_TRUE(progress[k].remaining >= 0.0f && progress[k].remaining < 1e-3f) << progress[k].remaining;
    }
  }
}

TEST_F(MonteCarloWorkerTest, TomographyWritesTheScatterOfEverySampledAngle) {
  world.n = 5;
  world.angularSubsampling = 2;
  run(makeWorker(false, true));
  EXPECT_EQ(owner.received, QStringList{"finished(false)"});
  for (int k : {0, 2, 4}) EXPECT_TRUE(fs::exists(scatterImage(k))) << k;
  for (int k : {1, 3}) EXPECT_FALSE(fs::exists(scatterImage(k))) << k;
  EXPECT_FALSE(fs::exists(project.file("preview_MCS_total_0000.tif")));
}

TEST_F(MonteCarloWorkerTest, EmptySampleScattersNothing) {
  world.sampleComponents.clear();
  run(makeWorker(false, false));
  EXPECT_EQ(owner.received, QStringList{"finished(false)"});
  const std::vector<float> scatter = render::test::readImage(project.file("preview_MCS_scatter_filtered_0000.tif"));
  const std::vector<float> direct = render::test::readImage(project.file("preview_MCS_direct_0000.tif"));
  ASSERT_EQ(scatter.size(), 256u);
  for (float v : scatter) EXPECT_EQ(v, 0.0f);
  double sum = 0.0;
  for (float v : direct) sum += v;
  EXPECT_TRUE(sum > 0.0) << sum;
}

// The cancel arrives as the second sampled angle's only batch ends, as one
// made while it ran would take effect: its image is written, the third angle
// is skipped.
TEST_F(MonteCarloWorkerTest, CancelDuringTheSecondAngleKeepsItsImageAndSkipsTheRest) {
  world.n = 5;
  world.angularSubsampling = 2;
  MonteCarloWorker* w = makeWorker(false, true);
  QObject::connect(
      w, &MonteCarloWorker::progress, w,
      [w](float percent, float, const QString& step) {
        if (step == "Monte Carlo Simulation (CPU)" && percent > 60.0f && percent < 70.0f) w->cancel();
      },
      Qt::DirectConnection);
  run(w);
  EXPECT_EQ(owner.received, QStringList{"finished(true)"});
  EXPECT_TRUE(fs::exists(scatterImage(0)));
  EXPECT_TRUE(fs::exists(scatterImage(2)));
  EXPECT_FALSE(fs::exists(scatterImage(4)));
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(progress.back().percent > 60.0f && progress.back().percent < 70.0f) << progress.back().percent;
}

// Drawing never asks for a device: with a GPU listed it runs on the CPU,
// writes nothing and sends the tracks through the bus to the GUI thread.
TEST_F(MonteCarloWorkerTest, PhotonTracksGoThroughTheBusWithoutAnyFile) {
  world.setGPUids({0}, false);
  world.NdrawnPhotons = 100;
  int points = 0, segments = 0;
  bool onGuiThread = true;
  QObject context;
  QObject::connect(WorldAccessor::instance(), &WorldAccessor::onDrawPoint, &context, [&](glm::vec3, glm::vec3) {
    ++points;
    onGuiThread = onGuiThread && QThread::currentThread() == context.thread();
  });
  QObject::connect(WorldAccessor::instance(), &WorldAccessor::onDrawSegment, &context,
                   [&](glm::vec3, glm::vec3, glm::vec3) {
                     ++segments;
                     onGuiThread = onGuiThread && QThread::currentThread() == context.thread();
                   });
  run(makeWorker(true, false));
  EXPECT_EQ(owner.received, QStringList{"finished(false)"});
  EXPECT_GT(points, 0);
  EXPECT_GT(segments, 0);
  EXPECT_TRUE(onGuiThread);
  EXPECT_TRUE(fs::is_empty(world.projectionsDirectory));
  for (fs::directory_iterator it(project.path()), end; it != end; ++it)
    EXPECT_TRUE(fs::is_directory(it->path())) << it->path();
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().step, "Monte Carlo Simulation (CPU)");
}

// A sample wider than the detector (a 40 mm water sphere before a 38.4 mm
// panel) reaches beyond the world box, which is as wide as the panel: its
// tracks still come, every one ending within the set-up, so that the view
// can draw them all.
TEST_F(MonteCarloWorkerTest, TracksOfASampleWiderThanTheDetectorEndWithinTheSetUp) {
  world.detector.screen.pixelSize_X = world.detector.screen.pixelSize_Y = 2.4e-3;
  ASSERT_NEAR(world.getPixelSizeX() * world.width, 0.0384, 1e-6);
  world.sampleComponents = {runs::test::sphereOf("H2O", 1000.0, 20.0f, 16, 32)};
  world.NdrawnPhotons = 20000;
  int segments = 0, pastThePanel = 0;
  float farthest = 0.0f;
  QObject context;
  QObject::connect(WorldAccessor::instance(), &WorldAccessor::onDrawSegment, &context,
                   [&](glm::vec3, glm::vec3 end, glm::vec3) {
                     ++segments;
                     farthest = std::max(farthest, glm::length(end));
                     pastThePanel += std::abs(end.x) > 0.0192f && std::abs(end.z) < 0.02f;
                   });
  run(makeWorker(true, false));
  EXPECT_EQ(owner.received, QStringList{"finished(false)"});
  EXPECT_GT(segments, 0);
  EXPECT_GT(pastThePanel, 0) << "no photon left the sample beside the panel: the case is not met";
  EXPECT_LT(farthest, float(world.d0 + world.d1 + 1.0)) << "a track flies beyond the set-up";
}

// A failure ends the run with error alone.
TEST_F(MonteCarloWorkerTest, FailuresEndWithErrorAlone) {
  struct Case {
    const char* label;
    std::function<void(World&)> spoil;
    const char* message;
  };
  const Case cases[] = {
      {"no photons", [](World& w) { w.Nparticles = 0; }, "the number of photons must be at least 1"},
      {"missing project folder", [this](World& w) { w.projectDirectory = project.file("missing"); }, "missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SetUp();
    c.spoil(world);
    owner.received.clear();
    run(makeWorker(false, false));
    ASSERT_EQ(owner.received.size(), 1);
    EXPECT_TRUE(owner.received[0].startsWith("error: ")) << owner.received[0].toStdString();
    EXPECT_TRUE(owner.received[0].contains(c.message)) << owner.received[0].toStdString();
  }
}

}  // namespace
