#include "ReconstructionMemory.h"

#include "common/image/TiffClaims_test.h"
#include "common/testsupport/LimitedChild.h"
#include "common/testsupport/TempDir.h"
#include "Reconstruction.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace fs = boost::filesystem;

namespace {

constexpr double kMiB = 1 << 20;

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
  // Two projections, two references and two darks of 16 MiB each, four
  // threads, a volume of `side`^3 voxels.
  std::shared_ptr<Reconstruction> engine(int64_t side) {
    auto e = std::make_shared<Reconstruction>();
    e->tmpDirectory = dir.file("tmp");
    e->setInputs(claims(dir.path() / "proj", "proj", 2), std::vector<glm::mat4>(2, glm::mat4(1.0f)),
                 claims(dir.path() / "ref", "ref", 2), claims(dir.path() / "dark", "dark", 2));
    e->Nthreads = 4;
    e->doRampFilter = false;
    e->volumeSizeX = e->volumeSizeY = e->volumeSizeZ = side;
    e->pixelSizeAtRotationAxis = 1e-5f;
    return e;
  }
  std::string refusal(const Reconstruction& e, const kvr::MemoryRoom& room) {
    try {
      e.checkMemory(true, room);
    } catch (const std::runtime_error& error) {
      return error.what();
    }
    return {};
  }

  kvr::test::TempDir dir;
};

// Each step's parts counted from the sizes alone: a 16 MiB image, both mean
// images, two images per thread (four more with the phase retrieval's
// complex transforms), 72 MiB of stack and arena per thread where the bound
// counts them (the address space, the data; not a control group nor the
// machine), and for the back-projection a slab of at most 2^27 voxels, the
// rows of a batch and one projection being read, and each thread's sums of
// 32 rows by 4 slices.
TEST_F(ReconstructionMemory, AStepBeyondTheRoomIsRefusedNamingWhatNeedsHowMuch) {
  using B = kvr::MemoryBound;
  const std::string means = "34 MB for the mean reference and dark images of 2048 x 2048 pixels";
  const std::string threads = "134 MB for 4 threads each holding a projection of 2048 x 2048 pixels as read and as processed";
  const struct {
    const char* what;
    int64_t side;
    bool paganin;
    kvr::MemoryRoom room;
    std::string said;  // empty: it fits
  } cases[] = {
      {"a data limit counts the threads' reservations", 64, false, {B::data, 400e6, 100e6},
       "The reconstruction needs 470 MB of memory for the preprocessing (" + means + ", " + threads +
           ", 302 MB for the stacks and malloc arenas of 4 threads); the data limit of the process (ulimit -d) "
           "allows the program 400 MB, of which it holds 100 MB already. Use fewer threads (Nthreads), or raise "
           "the limit."},
      {"a control group counts the pages alone, and what its processes hold", 64, false,
       {B::controlGroup, 150e6, 20e6},
       "The reconstruction needs 168 MB of memory for the preprocessing (" + means + ", " + threads +
           "); the memory limit of the process's control group allows the program 150 MB, of which the group's "
           "processes (this one among them) hold 20 MB already. Use fewer threads (Nthreads), or raise the limit."},
      {"the phase retrieval's transforms, on the machine", 64, true, {B::machine, 300e6, 0},
       "The reconstruction needs 436 MB of memory for the preprocessing (" + means +
           ", 403 MB for 4 threads each holding a projection of 2048 x 2048 pixels as read and as processed, and "
           "its two Fourier transforms for the phase retrieval); the machine allows the program 300 MB. Use fewer "
           "threads (Nthreads)."},
      {"the volume's slab, once the preprocessing fits", 1024, false, {B::controlGroup, 500e6, 0},
       "The reconstruction needs 589 MB of memory for the back-projection (537 MB for a slab of 128 slices of "
       "1024 x 1024 voxels, 50 MB for 3 sets of rows of processed projections of 2048 x 2048 pixels (a batch of 2 "
       "and one being read), 2.1 MB for the partial sums of 4 threads); the memory limit of the process's control "
       "group allows the program 500 MB. Use fewer threads (Nthreads) or a smaller volume, or raise the limit."},
      {"room enough", 1024, true, {B::addressSpace, 8e9, 1e9}, ""},
      {"no bound known", 1024, true, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::shared_ptr<Reconstruction> e = engine(c.side);
    if (c.paganin) e->deltaOverBeta = 100.0f;
    EXPECT_EQ(refusal(*e, c.room), c.said);
  }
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
  EXPECT_EQ(end.said.rfind("The reconstruction needs 470 MB of memory for the preprocessing (34 MB for the mean "
                           "reference and dark images of 2048 x 2048 pixels, ",
                           0),
            0u)
      << end.said;
  EXPECT_NE(end.said.find("the data limit of the process (ulimit -d) allows the program "), std::string::npos)
      << end.said;
  EXPECT_FALSE(fs::exists(dir.path() / "tmp"));
  EXPECT_FALSE(fs::exists(dir.path() / "ref" / "meanFlat_2048x2048.raw"));
}

}  // namespace
