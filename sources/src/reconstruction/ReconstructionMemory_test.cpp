#include "ReconstructionMemory.h"

#include "common/image/TiffClaims_test.h"
#include "common/testsupport/LimitedChild.h"
#include "common/testsupport/MemoryBound.h"
#include "common/testsupport/TempDir.h"
#include "Reconstruction.h"
#include "ReconstructionStepPeak_test.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace fs = boost::filesystem;

namespace {

constexpr double kMiB = 1 << 20;

// Each step run alone in a program of its own under a real memory limit (a
// control group of the test's own where the machine lets it make one, a
// watch of its resident memory everywhere): the limit is what the model asks
// for, plus what the same step takes on a detector of 32 x 32 pixels (the
// libraries' pages it touches first, its threads' stacks), measured the same
// way. The step runs within it, and what it took beyond that baseline is at
// most the model and no more than a tenth below it. The sizes let the images,
// the transforms and the slab outweigh the baseline.
struct PeakRow {
  const char* name;
  recon::test::PeakRun run;
};

void PrintTo(const PeakRow& row, std::ostream* os) { *os << row.name; }

class StepPeak : public ::testing::TestWithParam<PeakRow> {
protected:
  // What the program said, after it ended by itself within `memory` (0: no limit).
  std::string peakOf(const recon::test::PeakRun& run, const std::string& step, std::uint64_t memory) {
    kvr::test::ChildLimits limits;
    limits.memory = memory;
    const kvr::test::ChildEnd end = kvr::test::runProgramInChild(
        {RECON_STEP_PEAK, dir.path().string(), step, std::to_string(run.side), std::to_string(run.projections),
         std::to_string(run.threads), std::to_string(run.volume)},
        limits);
    EXPECT_TRUE(end.inTime);
    EXPECT_EQ(end.signal, 0) << end.overMemory;
    EXPECT_EQ(end.overMemory, "");
    return end.said;
  }
  // How far the step's resident memory peaked above what the program held
  // before it, and what it held then.
  struct Peak {
    double growth = 0, before = 0;
  };
  Peak measured(const recon::test::PeakRun& run, std::uint64_t memory) {
    if (run.step == "backprojection") peakOf(run, "preprocessing", 0);  // the stack it reads
    // After the log's lines.
    const std::string text = peakOf(run, run.step, memory);
    std::istringstream said(text.substr(std::min(text.size(), text.rfind("peak "))));
    std::string peakWord, beforeWord;
    Peak peak;
    if (!(said >> peakWord >> peak.growth >> beforeWord >> peak.before) || peakWord != "peak")
      ADD_FAILURE() << text;
    return peak;
  }

  kvr::test::TempDir dir;
};

TEST_P(StepPeak, TakesWhatTheModelAsksForUnderThatLimit) {
  const recon::test::PeakRun run = GetParam().run;
  recon::test::PeakRun small = run;
  small.side = 32;
  small.volume = run.volume > 0 ? 8 : 0;
  recon::test::writePeakSeries(dir.path(), run);
  recon::test::writePeakSeries(dir.path(), small);
  const double model = recon::test::modelBytes(*recon::test::peakEngine(dir.path(), run), run);
  const Peak baseline = measured(small, 0);
  // What the program holds before the step, what the model asks for, what
  // the baseline takes, and a little for what the figures round.
  const double limit = baseline.before + model + baseline.growth + 8 * kMiB;
  const double peak = measured(run, std::uint64_t(limit)).growth - baseline.growth;
  if (kvr::test::kAddressSanitized) GTEST_SKIP() << "the sanitizer's shadow is not the program's memory";
  EXPECT_GE(model, peak) << "baseline " << baseline.growth;
  EXPECT_LE(model, 1.1 * peak) << "baseline " << baseline.growth;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, StepPeak,
    ::testing::Values(
        // Both means and one reference or dark image as read.
        PeakRow{"meanImages", {"means", 2048, 1, 1, 0}},
        // The projection as processed and as read; the ramp filter's rows.
        // One thread: threads that hold their peaks at different moments
        // would measure less than the moment they meet.
        PeakRow{"preprocessing", {"preprocessing", 2048, 1, 1, 0}},
        // The phase retrieval's transforms and their configuration; four
        // threads for one projection start one.
        PeakRow{"phaseRetrieval", {"paganin", 1024, 1, 4, 0}},
        // The device path's host side, with a stand-in for the device and a
        // slow saver: the batches the pipeline holds and the radiographs its
        // readers hold.
        PeakRow{"stack", {"stack", 1024, 6, 2, 0}},
        // A slab of the whole volume, the batch's rows and the threads' sums.
        PeakRow{"backprojection", {"backprojection", 1024, 4, 2, 256}}),
    [](const auto& info) { return std::string(info.param.name); });

// A series of 2048 x 2048 float32 images whose headers are sound and whose
// pixels are noise no decoder takes: a run that read any image's pixels
// would fail with the decoder's words.
ImageFileList claims(const fs::path& dir, const std::string& prefix, int count) {
  fs::create_directories(dir);
  ImageFileList list;
  for (int i = 0; i < count; ++i) {
    const std::string path = (dir / (prefix + "_" + std::to_string(1000 + i) + ".tif")).string();
    kvr::test::writeClaim(path, 2048, 2048, COMPRESSION_ADOBE_DEFLATE, kvr::test::noise(32000));
    list.addPath(path);
  }
  return list;
}

class ReconstructionMemory : public ::testing::Test {
protected:
  // `projections` projections, two references and two darks of 16 MiB each,
  // four threads, a volume of `side`^3 voxels.
  std::shared_ptr<Reconstruction> engine(int64_t side, int projections = 2, int threads = 4) {
    auto e = std::make_shared<Reconstruction>();
    e->tmpDirectory = dir.file("tmp");
    const fs::path series = dir.path() / std::to_string(projections);
    e->setInputs(claims(series / "proj", "proj", projections),
                 std::vector<glm::mat4>(size_t(projections), glm::mat4(1.0f)), claims(series / "ref", "ref", 2),
                 claims(series / "dark", "dark", 2));
    e->Nthreads = threads;
    e->doRampFilter = false;
    e->volumeSizeX = e->volumeSizeY = e->volumeSizeZ = side;
    e->pixelSizeAtRotationAxis = 1e-5f;
    return e;
  }
  static std::string refusal(const Reconstruction& e, const kvr::MemoryRoom& room) {
    try {
      e.checkMemory(true, room);
    } catch (const std::runtime_error& error) {
      return error.what();
    }
    return {};
  }

  kvr::test::TempDir dir;
};

// The room just below or just above what the step needs, under each kind of
// bound: a step beyond it is refused in words that say memory, name the step,
// the bound met and what it allows, and what to do that helps that step; a
// step within it runs. Never the advice to run the simulation again.
TEST_F(ReconstructionMemory, AStepBeyondTheRoomIsRefusedNamingTheLimitMet) {
  using B = kvr::MemoryBound;
  const struct {
    const char* what;
    int64_t side;  // of the volume
    B bound;
    double used;
    recon::Step step;  // that needs the room
    double beyond;     // the room less what the step needs
    std::vector<std::string> said;  // empty: it runs
  } cases[] = {
      {"a data limit counts the threads' reservations", 64, B::data, 100e6, recon::Step::preprocessing, -1,
       {"The reconstruction needs ", " of memory for the preprocessing (", "for the stacks and malloc arenas of 2 threads",
        "the data limit of the process (ulimit -d) allows the program ", ", of which it holds 100 MB already. ",
        "Use fewer threads (Nthreads), or raise the limit."}},
      {"a control group counts the pages alone, and what its processes hold", 64, B::controlGroup, 20e6,
       recon::Step::preprocessing, -1,
       {" of memory for the preprocessing (", "the memory limit of the process's control group allows the program ",
        "of which the group's processes (this one among them) hold 20 MB already"}},
      {"on the machine there is no limit to raise", 64, B::machine, 0, recon::Step::preprocessing, -1,
       {" of memory for the preprocessing (", "; the machine allows the program ", "Use fewer threads (Nthreads)."}},
      {"the volume's slab, once the preprocessing fits", 1024, B::controlGroup, 0, recon::Step::backprojection, -1,
       {" of memory for the back-projection (", " for a slab of 128 slices of 1024 x 1024 voxels",
        "Use fewer threads (Nthreads) or a smaller volume, or raise the limit."}},
      {"room enough", 1024, B::addressSpace, 1e9, recon::Step::backprojection, 1e6, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::shared_ptr<Reconstruction> e = engine(c.side);
    double needs = 0;
    for (const recon::StepMemory& step : recon::memorySteps(*e, true, c.bound)) {
      if (step.step == c.step) needs = step.bytes();
    }
    ASSERT_GT(needs, 0);
    const std::string said = refusal(*e, {c.bound, c.used + needs + c.beyond, c.used});
    for (const std::string& words : c.said) EXPECT_NE(said.find(words), std::string::npos) << words << "\n" << said;
    if (c.said.empty()) EXPECT_EQ(said, "");
    EXPECT_EQ(said.find("simulation"), std::string::npos) << said;
  }
  EXPECT_EQ(refusal(*engine(1024), {}), "") << "no bound known";
}

// Threads beyond the projections start no work and hold nothing: two
// projections on eight threads need what they need on two, but the stacks of
// the six that allocate nothing, where the bound counts them.
TEST_F(ReconstructionMemory, ThreadsWithoutAProjectionAreNotCounted) {
  for (const kvr::MemoryBound bound : {kvr::MemoryBound::controlGroup, kvr::MemoryBound::data}) {
    const double onTwo = recon::preprocessingStep(*engine(64, 2, 2), bound).bytes();
    const double onEight = recon::preprocessingStep(*engine(64, 2, 8), bound).bytes();
    EXPECT_EQ(onEight - onTwo, 6 * kvr::threadStackReservation(bound));
  }
  EXPECT_EQ(engine(64, 2, 8)->preprocessingThreadCount(), 2);
  EXPECT_EQ(engine(64, 3, 2)->preprocessingThreadCount(), 2);
}

// Under a real data limit (ulimit -d) a run of that series is refused by its
// headers' word before it allocates the mean images or reads a pixel: the
// words name the memory, never "std::bad_alloc" nor the decoder's complaint
// about the noise, and nothing is written.
TEST_F(ReconstructionMemory, ARunUnderADataLimitIsRefusedBeforeItTakesOrReadsAnything) {
  const std::shared_ptr<Reconstruction> e = engine(64);
  const kvr::test::ChildEnd end = kvr::test::runWorkInChild(
      [&e]() -> std::string {
        try {
          e->preprocessing();
        } catch (const std::exception& error) {
          return error.what();
        }
        return "it ran";
      },
      {0, std::uint64_t(200 * kMiB)});
  ASSERT_TRUE(end.inTime);
  ASSERT_EQ(end.exitCode, 0) << end.said;
  EXPECT_EQ(end.said.rfind("The reconstruction needs ", 0), 0u) << end.said;
  EXPECT_NE(end.said.find(" of memory for the preprocessing (34 MB for the mean reference and dark images of 2048 x "
                          "2048 pixels, "),
            std::string::npos)
      << end.said;
  EXPECT_NE(end.said.find("the data limit of the process (ulimit -d) allows the program "), std::string::npos)
      << end.said;
  EXPECT_FALSE(fs::exists(dir.path() / "tmp"));
  EXPECT_FALSE(fs::exists(dir.path() / "2" / "ref" / "meanFlat_2048x2048.raw"));
}

}  // namespace
