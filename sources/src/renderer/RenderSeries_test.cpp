/*
 * Tests the decisions taken before a series starts, and the two objects its threads share,
 * ImageQueue and ErrorSlot. Thread counts, devices and matrix checks are tested on plain numbers,
 * while the phase tests build a small World and read the log through a capture sink. Only the
 * first queue test starts real threads.
 */
#include "RenderSeries.h"

#include "common/core/Log.h"
#include "renderer/spectrum/SpectrumComponent.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

struct ThreadCase {
  int cpus, count, gpus, threads;
};

class ThreadCount : public ::testing::TestWithParam<ThreadCase> {};

TEST_P(ThreadCount, AtMostOnePerImageRaisedToAMultipleOfTheGpus) {
  const ThreadCase c = GetParam();
  EXPECT_EQ(renderThreadCount(c.cpus, c.count, c.gpus), c.threads);
}

// In order of cpus, count, gpus and threads: {8, 3, 2, 4} is capped at 3 images, then raised to 4
// for two GPUs. {8, 0, 0, 0} shows that no images means no threads, and {8, 8, 2, 8} that an exact
// multiple is left alone.
INSTANTIATE_TEST_SUITE_P(Rules, ThreadCount,
                         ::testing::Values(ThreadCase{4, 1, 0, 1}, ThreadCase{8, 3, 2, 4}, ThreadCase{8, 0, 0, 0},
                                           ThreadCase{8, 10, 3, 9}, ThreadCase{2, 10, 0, 2},
                                           ThreadCase{8, 8, 2, 8}));

// Threads taking images at once get every image exactly once, whoever takes
// most of them.
TEST(ImageQueue, EveryImageIsTakenOnceAcrossThreads) {
  constexpr int kImages = 5000, kThreads = 8;
  ImageQueue queue(kImages);
  std::vector<std::vector<int>> taken(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Each thread appends to its own vector, so the queue is the only thing shared and the lists
      // need no lock.
      for (int i = queue.take(); i < kImages; i = queue.take()) taken[static_cast<size_t>(t)].push_back(i);
    });
  for (std::thread& thread : threads) thread.join();
  std::vector<int> all;
  for (const std::vector<int>& mine : taken) {
    EXPECT_TRUE(std::is_sorted(mine.begin(), mine.end()));  // each thread's in index order
    all.insert(all.end(), mine.begin(), mine.end());
  }
  std::sort(all.begin(), all.end());
  // Together with the loop below this rules out gaps and duplicates: the sorted list has 5000
  // entries and entry i is i. The size comes first so that the indexing stays in range.
  ASSERT_EQ(all.size(), static_cast<size_t>(kImages));
  for (int i = 0; i < kImages; ++i) ASSERT_EQ(all[static_cast<size_t>(i)], i);
  EXPECT_EQ(queue.take(), kImages);
}

// Every thread asks once more after the last image: the answer stays the
// count (the counter never moves past it, so it cannot wrap at INT_MAX).
TEST(ImageQueue, AnEmptyQueueKeepsAnsweringItsCount) {
  ImageQueue none(0);
  EXPECT_EQ(none.take(), 0);
  ImageQueue one(1);
  EXPECT_EQ(one.take(), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(one.take(), 1);
  // With the largest count, the exchange still works out i + 1 without overflow, because it runs
  // only while i is below the count.
  ImageQueue last(std::numeric_limits<int>::max());
  EXPECT_EQ(last.take(), 0);
}

TEST(ThreadDevices, EachGpuServesThreadsInTurn) {
  // Unsorted ids show that the position in the list decides, not the id: thread 0 gets device 3,
  // and thread 2 wraps round to it.
  const std::vector<int> ids{3, 1};
  EXPECT_EQ(renderDeviceOf(0, ids), 3);
  EXPECT_EQ(renderDeviceOf(1, ids), 1);
  EXPECT_EQ(renderDeviceOf(2, ids), 3);
}

// Both distances are 1 m and the pixels are square, so the wavelength and this size alone decide
// the phase tests.
World worldWithPixel(double pixel) {
  World w;
  w.d0 = 1.0;
  w.d1 = 1.0;
  w.detector.screen.pixelSize_X = pixel;
  w.detector.screen.pixelSize_Y = pixel;
  w.detector.lens.directCoupling = true;
  return w;
}

// Fringe sqrt(0.75 * 1e-11 * 2) = 3.87 um: twice that exceeds 5 um pixels, not 10 um ones.
TEST(PhaseContrast, DecidedByTheFringeAgainstHalfAPixel) {
  EXPECT_FALSE(needsPhaseContrast(1e-11, worldWithPixel(10e-6)));
  EXPECT_TRUE(needsPhaseContrast(1e-11, worldWithPixel(5e-6)));
}

TEST(PhaseContrast, FlagsPerBandWithOneLogLinePerBand) {
  // With the fringe formula above, the low band gives about 12.2 um and the high one 1.22 um.
  // Doubled, 24.5 um exceeds the 5 um pixel and 2.45 um does not.
  SpectrumComponent low, high;
  low.wavelength = 1e-10f;
  low.meanEnergy = 12400.0f;
  high.wavelength = 1e-12f;
  high.meanEnergy = 1240000.0f;
  const World world = worldWithPixel(5e-6);
  // The energy lines are logged at debug severity, so that level is switched on for the sink to
  // receive them.
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);
  kvr::log::CaptureSink sink;
  EXPECT_EQ(phaseContrastFlags({low, high}, world, true), (std::vector<bool>{true, false}));
  // The two spaces before "Fringe" come from joining two literals, one ending and the next
  // starting with a space. The energy is meanEnergy divided by 1000.
  EXPECT_TRUE(sink.contains("Energy 12.400000 keV phase simulation enabled -  Fringe size (limit is 0.5): "));
  EXPECT_TRUE(sink.contains("Energy 1240.000000 keV phase simulation disabled - "));
  EXPECT_TRUE(sink.contains(" (pixels_x X pixels_y)"));
}

TEST(PhaseContrast, NoneOutsideProjectionsOrWhenDisabled) {
  SpectrumComponent band;
  // This wavelength is flagged in the test above, so a false here comes from the series kind or
  // the World's switch.
  band.wavelength = 1e-10f;
  World world = worldWithPixel(5e-6);
  kvr::log::CaptureSink sink;
  EXPECT_EQ(phaseContrastFlags({band}, world, false), std::vector<bool>{false});
  world.disablePhaseSim = true;
  EXPECT_EQ(phaseContrastFlags({band}, world, true), std::vector<bool>{false});
  EXPECT_FALSE(sink.contains("Energy"));
}

TEST(MatrixLists, MismatchedOrShortListsAreRefused) {
  EXPECT_NO_THROW(requireMatchingMatrices(3, 3, 3, 3));
  EXPECT_NO_THROW(requireMatchingMatrices(0, 0, 0, 0));
  try {
    requireMatchingMatrices(3, 2, 3, 3);
    FAIL() << "no error";
  } catch (const std::invalid_argument& e) {
    // Searching backwards from position 0 can match only at the start, so this checks how the
    // message begins.
    EXPECT_EQ(std::string(e.what()).rfind("3 projection matrices but 2 scene", 0), 0u)
        << e.what();
  }
  // The lists agree with each other here, so it is the second check, against the image count, that
  // throws.
  EXPECT_THROW(requireMatchingMatrices(1, 1, 1, 2), std::invalid_argument);
}

TEST(ErrorSlot, CapturesAnyExceptionAndTheLastOneWins) {
  ErrorSlot slot;
  EXPECT_FALSE(slot.holdsError());
  EXPECT_NO_THROW(slot.rethrow());
  slot.guard([] { throw std::runtime_error("first"); });
  // An int is not a std::exception, so this passes only because guard catches everything.
  slot.guard([] { throw 42; });
  EXPECT_TRUE(slot.holdsError());
  EXPECT_THROW(slot.rethrow(), int);
}

}  // namespace
