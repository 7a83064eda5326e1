// The renderer worker on a real thread with the real renderer, started the
// way the projection tab starts it: its ending handlers delete it.

#include <QPointer>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "interface/testing/EventWait.h"
#include "interface/testing/QtPrinters.h"
#include "interface/workers/RendererWorker.h"
#include "interface/workers/WorkerTestSupport_test.h"
#include "interface/workers/WorkerThread.h"
#include "runs/RunPlan.h"

namespace {

namespace fs = boost::filesystem;

class RendererWorkerTest : public ::testing::Test {
protected:
  void SetUp() override {
    world = workers::test::smallWorld(project);
    // A writer of a preview asked for a name its plan does not list fails.
    runs::namesOffThePlanFail(true);
  }
  void TearDown() override { runs::namesOffThePlanFail(false); }

  // The worker for a full run into `folder`, not yet started.
  RendererWorker* makeWorker(const std::string& prefix) {
    auto* w = new RendererWorker(world);
    w->setOutputDirectory(prefix);
    w->setImageFormat("tif");
    worker = w;
    return w;
  }

  // With deleteOnEnd the handlers of the two ending signals delete the worker.
  void start(RendererWorker* w, bool deleteOnEnd = true) {
    thread = workers::startOnThread(w, [&](RendererWorker* w) {
      QObject::connect(w, &RendererWorker::progress, &owner.context,
                       [this](int current, int sum, int total, double runTime, int step) {
                         progress.push_back({current, sum, total, runTime, step});
                       });
      owner.recordEnds(w, deleteOnEnd);
    });
  }


  bool written(const std::string& name) const { return fs::exists(project.file("out/" + name + ".tif")); }

  struct Progress {
    int current, sum, total;
    double runTime;
    int step;
  };

  kvr::test::TempDir project;
  World world;
  workers::test::Owner owner;
  std::vector<Progress> progress;
  QPointer<RendererWorker> worker;
  QPointer<QThread> thread;
};

TEST_F(RendererWorkerTest, FullRunWritesTheSeriesAndForwardsEveryImagesProgress) {
  fs::create_directories(project.file("out"));
  start(makeWorker(project.file("out") + "/"));
  ASSERT_TRUE(workers::test::endedAndDeleted(thread, worker));

  EXPECT_EQ(owner.received, QStringList{"finished(false)"});
  for (const char* name : {"proj_0000", "proj_0001", "proj_0002", "ref_0000", "ref_0001", "dark_0000"})
    EXPECT_TRUE(written(name)) << name;
  ASSERT_EQ(progress.size(), 6u);
  const int sizes[3] = {3, 2, 1};
  int perSeries[3] = {0, 0, 0};
  for (const Progress& p : progress) {
    ASSERT_TRUE(p.step >= 0 && p.step < 3) << p.step;
    ++perSeries[p.step];
    EXPECT_EQ(p.total, sizes[p.step]);
    EXPECT_TRUE(p.current >= 0 && p.current < p.total) << p.current;
    EXPECT_TRUE(p.sum >= 1 && p.sum <= p.total) << p.sum;
    EXPECT_TRUE(p.runTime >= 0.0) << p.runTime;
  }
  for (int s = 0; s < 3; ++s) EXPECT_EQ(perSeries[s], sizes[s]) << "series " << s;
}

// What is kept beside the preview (its record) is written on the worker's
// thread, once the image is whole and before the owner hears of the end.
TEST_F(RendererWorkerTest, PreviewOfTheRenderModeUnderItsStem) {
  world.n = 1;
  world.renderMode = World::attenuation;
  RendererWorker* w = makeWorker(project.file("preview_"));
  const std::string image = project.file("preview_attenuation_0000.tif");
  std::optional<QStringList> heardWhenWhole;
  bool onTheOwnersThread = true, imageThere = false;
  w->setWhenWhole([&](const std::vector<std::string>&) {
    onTheOwnersThread = QThread::currentThread() == owner.context.thread();
    imageThere = fs::exists(image);
    heardWhenWhole = owner.received;
  });
  start(w);
  ASSERT_TRUE(workers::test::endedAndDeleted(thread, worker));

  EXPECT_EQ(owner.received, QStringList{"finished(false)"});
  EXPECT_TRUE(fs::exists(image));
  EXPECT_FALSE(onTheOwnersThread);
  EXPECT_TRUE(imageThere);
  EXPECT_EQ(heardWhenWhole, QStringList());
}

TEST_F(RendererWorkerTest, CancelledBeforeRenderingEndsWithOneFinishedTrue) {
  world.n = 1;
  RendererWorker* w = makeWorker(project.file("preview_"));
  bool keptAnything = false;
  w->setWhenWhole([&keptAnything](const std::vector<std::string>&) { keptAnything = true; });
  w->cancel();
  start(w);
  ASSERT_TRUE(workers::test::endedAndDeleted(thread, worker));

  EXPECT_EQ(owner.received, QStringList{"finished(true)"});
  EXPECT_FALSE(keptAnything) << "a cancelled run keeps nothing beside its images";
  EXPECT_TRUE(progress.empty());
  EXPECT_FALSE(fs::exists(project.file("preview_proj_0000.tif")));
}

// The rendering thread waits at its first saved image until the GUI thread has
// cancelled: one rendering thread then stops before the next projection.
TEST_F(RendererWorkerTest, CancelledDuringRenderingEndsWithOneFinishedTrue) {
  world.n = 6;
  world.setNcpu(1, false);
  fs::create_directories(project.file("out"));
  RendererWorker* w = makeWorker(project.file("out") + "/");
  QSemaphore reached, cancelled;
  QObject::connect(
      w, &RendererWorker::progress, w,
      [&](int, int sum, int, double, int) {
        if (sum != 1) return;
        reached.release();
        cancelled.acquire();
      },
      Qt::DirectConnection);
  start(w);
  ASSERT_TRUE(reached.tryAcquire(1, kvr::test::kPatientMs));
  w->cancel();
  cancelled.release();
  ASSERT_TRUE(workers::test::endedAndDeleted(thread, worker));

  EXPECT_EQ(owner.received, QStringList{"finished(true)"});
  EXPECT_TRUE(written("proj_0000"));
  for (const char* name : {"proj_0001", "ref_0000", "dark_0000"}) EXPECT_FALSE(written(name)) << name;
}

TEST_F(RendererWorkerTest, FailureEndsWithOneErrorAloneAndTheThreadStillEnds) {
  // No such folder: no image can be saved.
  start(makeWorker(project.file("missing") + "/"));
  ASSERT_TRUE(workers::test::endedAndDeleted(thread, worker));

  ASSERT_EQ(owner.received.size(), 1) << owner.received.join(" | ").toStdString();
  EXPECT_TRUE(owner.received[0].startsWith("error: ")) << owner.received.join(" | ").toStdString();
  EXPECT_TRUE(owner.received[0].contains("could not be saved")) << owner.received.join(" | ").toStdString();
  EXPECT_TRUE(owner.received[0].contains(QString::fromStdString(project.file("missing")))) << owner.received.join(" | ").toStdString();
}

TEST_F(RendererWorkerTest, CancellingAFinishedRunChangesNothing) {
  world.n = 1;
  start(makeWorker(project.file("preview_")), false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return thread.isNull(); }, kvr::test::kPatientMs));
  ASSERT_EQ(owner.received, QStringList{"finished(false)"});

  worker->cancel();
  // What the cancel would send is queued to the owner by now.
  kvr::test::deliverPostedEvents();
  EXPECT_EQ(owner.received, QStringList{"finished(false)"});
  EXPECT_TRUE(fs::exists(project.file("preview_proj_0000.tif")));
  delete worker;
}

// An owner may handle the ending late, after the thread has gone: the
// deletion it asks for still happens.
TEST_F(RendererWorkerTest, WorkerDeletedWhenItsOwnerAsksAfterTheThreadEnded) {
  world.n = 1;
  start(makeWorker(project.file("preview_")), false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return thread.isNull(); }, kvr::test::kPatientMs));
  ASSERT_FALSE(worker.isNull());
  EXPECT_EQ(worker->thread(), QThread::currentThread());

  worker->deleteLater();
  ASSERT_TRUE(QTest::qWaitFor([&] { return worker.isNull(); }));
}

}  // namespace
