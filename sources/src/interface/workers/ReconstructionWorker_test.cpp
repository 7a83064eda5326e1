// The reconstruction worker on a real thread with the real engine, on
// radiographs rendered into a temporary project, started the way the
// reconstruction tab starts it: its ending handlers delete it.

#include <QPointer>
#include <QSemaphore>
#include <QTest>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <functional>

#include "interface/testing/EventWait.h"
#include "interface/testing/QtPrinters.h"
#include "interface/workers/ReconstructionWorker.h"
#include "interface/workers/WorkerTestSupport_test.h"
#include "interface/workers/WorkerThread.h"
#include "runs/RenderRun.h"

namespace {

namespace fs = boost::filesystem;

class ReconstructionWorkerTest : public ::testing::Test {
protected:
  void SetUp() override {
    world = workers::test::smallWorld(project);
    world.projectionsDirectory = project.file("projections");
    world.reconstructionDirectory = project.file("reconstruction");
    world.updateAutoGeomConfig();
    RunControl control;
    runs::RenderRun(world, control).acquire(world.projectionsDirectory);
  }

  void start(ReconstructionWorker* w) {
    worker = w;
    thread = workers::startOnThread(w, [&](ReconstructionWorker* w) {
      QObject::connect(w, &ReconstructionWorker::progress, &owner.context,
                       [this](float value, float remaining, const QString& step) {
                         progress.push_back({value, remaining, step});
                       });
      owner.recordEnds(w);
    });
  }

  std::string result(const std::string& name) const { return world.reconstructionDirectory + "/" + name; }

  struct Progress {
    float value, remaining;
    QString step;
  };

  kvr::test::TempDir project;
  World world;
  workers::test::Owner owner;
  std::vector<Progress> progress;
  QPointer<ReconstructionWorker> worker;
  QPointer<QThread> thread;
};

TEST_F(ReconstructionWorkerTest, VolumeAndSliceRunsWriteTheirResultAndReportEachStep) {
  const std::string x = std::to_string(world.volumeSize_x), y = std::to_string(world.volumeSize_y);
  const struct {
    int sliceId;
    std::string file;
    uintmax_t bytes;
  } cases[] = {
      {-1, "rec_" + x + "x" + y + "x" + std::to_string(world.volumeSize_z) + ".raw",
       uintmax_t(4) * world.volumeSize_x * world.volumeSize_y * world.volumeSize_z},
      {2, "slice_2_" + x + "x" + y + "x1.raw", uintmax_t(4) * world.volumeSize_x * world.volumeSize_y},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    owner.received.clear();
    progress.clear();
    start(new ReconstructionWorker(world, c.sliceId));
    ASSERT_TRUE(workers::test::endedAndDeleted(thread, worker));
    EXPECT_EQ(owner.received, QStringList{"finished(false)"});
    ASSERT_TRUE(fs::exists(result(c.file)));
    EXPECT_EQ(fs::file_size(result(c.file)), c.bytes);
    // Every step opens with fraction 0 and no estimate; all fractions are of a step.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front().value, 0.0f);
    EXPECT_EQ(progress.front().remaining, -1.0f);
    bool backprojected = false;
    for (const Progress& p : progress) {
      EXPECT_TRUE(p.value >= 0.0f && p.value <= 1.0f) << p.value;
      backprojected = backprojected || p.step.contains("ackprojection");
    }
    EXPECT_TRUE(backprojected);
  }
}

// The engine's thread waits at its first processed radiograph until the GUI
// thread has cancelled: the run then ends as cancelled, without an error and
// without a result.
TEST_F(ReconstructionWorkerTest, CancelDuringThePreprocessingEndsWithOneFinishedTrue) {
  world.setNcpu(1, false);
  auto* w = new ReconstructionWorker(world, -1);
  QSemaphore reached, cancelled;
  QObject::connect(
      w, &ReconstructionWorker::progress, w,
      [&](float value, float, const QString& step) {
        if (!step.startsWith("Preprocessing radiographs") || value <= 0.0f || reached.available() > 0) return;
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
  EXPECT_TRUE(fs::is_empty(world.reconstructionDirectory));
}

// A file of the user's at the volume's name: the run asks, naming it, and
// waits having written nothing. Stop, or an owner gone that will never
// answer, ends the wait as a no: the run ends as cancelled, every byte kept.
TEST_F(ReconstructionWorkerTest, AQuestionLeftUnansweredEndsWithStopOrTheOwnersEnd) {
  const std::string volume = result("rec_" + std::to_string(world.volumeSize_x) + "x" +
                                    std::to_string(world.volumeSize_y) + "x" + std::to_string(world.volumeSize_z) +
                                    ".raw");
  fs::create_directories(world.reconstructionDirectory);
  kvr::test::writeFile(volume, "the user's own file");
  const struct {
    const char* name;
    std::function<void(ReconstructionWorker&)> leave;
  } cases[] = {{"Stop", [](ReconstructionWorker& w) { w.cancel(); }},
               {"the owner's end", [](ReconstructionWorker& w) { w.stopAsking(); }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    owner.received.clear();
    auto* w = new ReconstructionWorker(world, -1);
    QStringList asked;
    QObject::connect(w, &ReconstructionWorker::replaceAsked, &owner.context, [&](const QStringList& files) {
      asked = files;
      c.leave(*w);
    });
    start(w);
    ASSERT_TRUE(workers::test::endedAndDeleted(thread, worker));
    EXPECT_EQ(asked, QStringList{QString::fromStdString(volume)});
    EXPECT_EQ(owner.received, QStringList{"finished(true)"});
    EXPECT_EQ(kvr::test::readFile(volume), "the user's own file");
    EXPECT_FALSE(fs::exists(world.temporaryDirectory() + "/" + "processedProjs_" + std::to_string(world.width) + "x" +
                            std::to_string(world.height) + "x" + std::to_string(world.n) + ".raw"));
  }
}

TEST_F(ReconstructionWorkerTest, UnreadableInputEndsWithOneErrorAloneAndTheThreadStillEnds) {
  // A projection that is not an image: the engine cannot learn the image size.
  // Without its series record (as an earlier version wrote it) the folder is
  // taken by its names, and the engine meets the broken image.
  fs::remove(world.projectionsDirectory + "/series.key");
  fs::remove(world.projectionsDirectory + "/proj_0000.tif");
  kvr::test::writeFile(world.projectionsDirectory + "/proj_0000.tif", "not an image");
  start(new ReconstructionWorker(world, -1));
  ASSERT_TRUE(workers::test::endedAndDeleted(thread, worker));

  ASSERT_EQ(owner.received.size(), 1) << owner.received.join(" | ").toStdString();
  EXPECT_TRUE(owner.received[0].startsWith("error: ")) << owner.received[0].toStdString();
  EXPECT_TRUE(owner.received[0].contains("proj_0000.tif")) << owner.received[0].toStdString();
}

}  // namespace
