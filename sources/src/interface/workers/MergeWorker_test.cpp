// The merge worker on a real thread over 4 x 3 float32 TIFFs of constant
// values, started the way the projection tab starts it: its finished handler
// deletes it.

#include <QPointer>
#include <QTest>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "common/image/ImageFileUtils.h"
#include "common/testsupport/TempDir.h"
#include "interface/testing/QtPrinters.h"
#include "interface/workers/MergeWorker.h"
#include "interface/workers/WorkerTestSupport_test.h"
#include "interface/workers/WorkerThread.h"
#include "runs/SeriesTestSupport_test.h"

namespace {

namespace fs = boost::filesystem;

// A merged file of this size is 4 x 3 x 4 = 48 bytes. The name built by merged() spells the sizes
// out as 4x3x1, so it has to change together with these.
constexpr int W = 4, H = 3;

// Gives the path without an extension, the index padded to four digits. The buffer holds 31
// characters, and the longest stem used here takes 21 + 4 = 25; a longer name would be cut short
// silently.
std::string numbered(const std::string& folder, const char* stem, int index) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%04d", stem, index);
  return folder + "/" + text;
}

// The type of the value sets the pixel type of the file: 1000.0f writes float32, 2000.0 writes
// float64.
template <class T>
void writeConstant(const std::string& path, T value, int width = W) {
  std::vector<T> pixels(size_t(width) * H, value);
  writeToTiffFile(path, *wrapMemoryImage<T>(pixels.data(), size_t(width), H, 1));
}

// Projection i holds 1000 i, the scatter image of sampled angle k holds k.
class MergeWorkerTest : public ::testing::Test {
public:  // the failure table spoils the set-up through the fixture
  // Has to run before run(), which hands the worker the World as it stands then. Tests that loop
  // over cases give each its own subfolder, so that no output of an earlier case can satisfy a
  // later one.
  void prepare(int n, int step, const std::string& subfolder = "projections") {
    dir = project.file(subfolder);
    fs::create_directories(dir);
    world.n = n;
    world.angularSubsampling = step;
    world.width = W;
    world.height = H;
    world.projectionsDirectory = dir;
    world.setNcpu(2, false);
    for (int i = 0; i < n; ++i) writeConstant(numbered(dir, "proj_", i) + ".tif", 1000.0f * float(i));
    // A step of 0 would never advance the loop, so it counts as 1 and every angle gets an image.
    for (int k = 0; k < n; k += std::max(step, 1)) writeConstant(scatterFile(k), float(k));
    // The last angle has a scatter image even off the step: n = 10 with step 4 gives 0, 4, 8 and
    // 9. With n = 9 the last is 8, written twice with the same value.
    writeConstant(scatterFile(n - 1), float(n - 1));
    runs::test::recordScatter(world);
  }
  std::string scatterFile(int k) const { return numbered(dir, "MCS_scatter_filtered_", k) + ".tif"; }
  // The sizes follow the index without a separator, so projection 1 becomes proj_00014x3x1.raw.
  std::string merged(int i) const { return numbered(dir, "proj_", i) + "4x3x1.raw"; }

  void run(bool cancelFirst = false) {
    auto* w = new MergeWorker(world);
    worker = w;
    // Canceling before the thread exists makes the outcome independent of timing.
    if (cancelFirst) w->cancel();
    thread = workers::startOnThread(w, [&](MergeWorker* w) {
      // The context object belongs to the test's thread, so the reports are queued to it and the
      // vector is touched by that thread alone.
      QObject::connect(w, &MergeWorker::progress, &owner.context,
                       [this](float percent, float remaining) { progress.push_back({percent, remaining}); });
      owner.recordEnds(w);
    });
    // A failed assertion here leaves only run(); the calling test goes on to its own expectations.
    ASSERT_TRUE(workers::test::endedAndDeleted(thread, worker));
  }

  // The merged projection's pixels, all of them.
  std::vector<float> mergedPixels(int i) const {
    // A file that cannot be opened gives an empty vector, over which a loop of expectations checks
    // nothing.
    std::ifstream in(merged(i), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> pixels(bytes.size() / sizeof(float));
    std::memcpy(pixels.data(), bytes.data(), pixels.size() * sizeof(float));
    return pixels;
  }

  kvr::test::TempDir project;
  std::string dir;
  World world;
  workers::test::Owner owner;
  std::vector<std::pair<float, float>> progress;
  QPointer<MergeWorker> worker;
  QPointer<QThread> thread;
};

TEST_F(MergeWorkerTest, EveryProjectionGetsTheScatterOfItsAngle) {
  struct Case {
    int n, step, i;
    float expected;  // the projection's 1000 i plus its interpolated scatter
  };
  // The cases cover a sampled angle, angles between two samples, a last angle off the step (9) and
  // on it (8), and steps of 1 and 0.
  for (const Case c : {Case{10, 4, 0, 0.0f}, Case{10, 4, 2, 2002.0f}, Case{10, 4, 5, 5005.0f}, Case{10, 4, 9, 9009.0f},
                       Case{9, 4, 8, 8008.0f}, Case{3, 1, 1, 1001.0f}, Case{3, 0, 2, 2002.0f}}) {
    const std::string label = std::to_string(c.n) + "_" + std::to_string(c.step) + "_" + std::to_string(c.i);
    SCOPED_TRACE(label);
    prepare(c.n, c.step, label);
    owner.received.clear();
    run();
    EXPECT_EQ(owner.received, QStringList{"finished(false)"});
    // 5 = 0.75 x 4 + 0.25 x 8 and 2 = 0.5 x 0 + 0.5 x 4: the interpolated
    // scatter equals the index, as the constants are chosen.
    ASSERT_EQ(fs::file_size(merged(c.i)), uintmax_t(W * H * sizeof(float)));
    // Near 9009 neighbouring floats lie about 0.00098 apart, so the tolerance admits an error of
    // one such step and no more.
    for (float v : mergedPixels(c.i)) EXPECT_TRUE(std::abs(v - c.expected) < 1e-3f) << v;
  }
}

TEST_F(MergeWorkerTest, RawFileIsTheProjectionInMachineOrderAfterItsSizesName) {
  prepare(2, 1);
  // The values differ from pixel to pixel, so a flipped or transposed image would show, which
  // constant images cannot reveal.
  const std::vector<float> pixels{1.0f, 2.5f, -3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f};
  std::vector<float> copy = pixels;
  writeToTiffFile(numbered(dir, "proj_", 0) + ".tif", *wrapMemoryImage<float>(copy.data(), W, H, 1));
  run();
  // Adding zero changes no float, so exact equality holds here without a tolerance.
  EXPECT_EQ(mergedPixels(0), pixels);  // scatter 0 is zero everywhere
  EXPECT_TRUE(fs::exists(dir + "/proj_00014x3x1.raw"));
  EXPECT_TRUE(fs::exists(numbered(dir, "proj_", 0) + ".tif"));  // the projections stay
  ASSERT_FALSE(progress.empty());
  // One report for each of the two projections; the second is 2 of 2, hence exactly 100 percent.
  EXPECT_EQ(progress.size(), 2u);
  EXPECT_EQ(progress.back().first, 100.0f);
  EXPECT_TRUE(progress.back().second >= 0.0f) << progress.back().second;
}

// Each failure is an error naming the file, then finished(false); the
// projections merged before it keep their files.
TEST_F(MergeWorkerTest, FailuresAreErrorsNamingTheFileThenFinishedFalse) {
  struct Case {
    const char* label;
    std::function<std::string(MergeWorkerTest&)> spoil;  // returns the file the error names
    bool mergesBefore = true;  // the projections before the failing one are merged
  };
  const Case cases[] = {
      {"scatter no record vouches for",
       [](MergeWorkerTest& t) {
         fs::remove(runs::scatterRecordPath(t.dir));
         return runs::scatterRecordPath(t.dir);
       },
       false},
      {"float64 projection",
       [](MergeWorkerTest& t) {
         const std::string path = numbered(t.dir, "proj_", 2) + ".tif";
         // Only the pixel type differs from the file prepare() wrote; the value 2000 is the same.
         writeConstant(path, 2000.0);
         return path;
       }},
      {"scatter of another size",
       [](MergeWorkerTest& t) {
         // The image is 5 pixels wide against the projection's 4. It is recorded again after the
         // change, so that the record describes the file as it now stands and the size is left as
         // the cause of failure.
         writeConstant(t.scatterFile(2), 2.0f, W + 1);
         runs::test::recordScatter(t.world);
         return t.scatterFile(2);
       }},
      {"unwritable output",
       [](MergeWorkerTest& t) {
         // A directory under the output's name keeps a file from being opened there for writing.
         fs::create_directory(t.merged(2));
         return t.merged(2);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    prepare(4, 1, c.label);
    owner.received.clear();
    // Spoiling comes after prepare(), which would otherwise write good files over the damage, and
    // before the worker starts.
    const std::string named = c.spoil(*this);
    run();
    ASSERT_EQ(owner.received.size(), 2);
    EXPECT_TRUE(owner.received[0].startsWith("error: Error while merging the analytical and scatter images:\n"))
        << owner.received[0].toStdString();
    EXPECT_TRUE(owner.received[0].contains(QString::fromStdString(named))) << owner.received[0].toStdString();
    EXPECT_EQ(owner.received[1], "finished(false)");
    // With four projections and the fault at index 2, projection 1 is merged and 3 is never
    // reached. Without the record even projection 1 has no output.
    EXPECT_EQ(fs::exists(merged(1)), c.mergesBefore);
    EXPECT_FALSE(fs::exists(merged(3)));
  }
}

TEST_F(MergeWorkerTest, CancelBeforeTheFirstIndexWritesNothingAndFinishesTrue) {
  prepare(3, 1);
  run(true);
  // A cancel is not a failure: the list holds the finished signal alone, with no error before it.
  EXPECT_EQ(owner.received, QStringList{"finished(true)"});
  EXPECT_TRUE(progress.empty());
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(fs::exists(merged(i))) << i;
}

}  // namespace
