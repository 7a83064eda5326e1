#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "MCS/detector/BackgroundSaver.h"

using mcs::BackgroundSaver;

// While one save runs, a newer one replaces the one waiting: the files end
// with the newest content, and the batches never wait for the disk.
TEST(BackgroundSaver, NewestWaitingJobReplacesOlderOnes) {
  BackgroundSaver saver;
  std::mutex mutex;
  std::vector<char> ran;
  std::atomic<bool> release{false}, started{false};
  auto job = [&](char name, bool hold) {
    return [&, name, hold] {
      started = true;
      while (hold && !release) std::this_thread::yield();
      const std::lock_guard<std::mutex> lock(mutex);
      ran.push_back(name);
    };
  };
  saver.post(job('a', true));
  while (!started) std::this_thread::yield();
  saver.post(job('b', false));
  saver.post(job('c', false));
  release = true;
  saver.wait();
  EXPECT_EQ(ran, (std::vector<char>{'a', 'c'}));
  saver.post(job('d', false));  // a new thread after the last one ended
  saver.wait();
  EXPECT_EQ(ran.back(), 'd');
}

// A failed save is reported once, by the next call; a failure still pending
// when the saver goes is logged, not thrown from its destructor.
TEST(BackgroundSaver, FailureReachesTheNextCallOnce) {
  BackgroundSaver saver;
  saver.post([] { throw std::runtime_error("disk full"); });
  EXPECT_THROW(saver.wait(), std::runtime_error);
  EXPECT_NO_THROW(saver.wait());
  saver.post([] {});
  EXPECT_NO_THROW(saver.wait());
  saver.post([] { throw std::runtime_error("disk full"); });
}
