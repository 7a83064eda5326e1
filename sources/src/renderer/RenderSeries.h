#pragma once
// Decisions a series takes before its threads start, and the error slot that
// carries a thread's exception out of the OpenMP region.

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

class World;
struct SpectrumComponent;

// Rendering threads of a series: min(cpuCount, count), raised to the next
// multiple of the GPU count when GPUs are used so every GPU serves as many
// threads (a thread may then have no image).
int renderThreadCount(int cpuCount, int count, int gpuCount);

// Device of thread tid: the GPU list's entry tid mod its length.
int renderDeviceOf(int tid, const std::vector<int>& gpuIds);

// The images of a series, handed out in index order to whichever thread asks
// next: a thread that falls behind (a busy machine takes its processor, its
// images cost more) leaves its share to the others instead of ending the
// series late. take() gives each index 0 .. count - 1 once, then count for
// ever, and never counts past count.
class ImageQueue {
public:
  explicit ImageQueue(int count) : count_(count) {}
  int take() {
    int i = next_.load(std::memory_order_relaxed);
    while (i < count_ && !next_.compare_exchange_weak(i, i + 1, std::memory_order_relaxed)) {
    }
    return std::min(i, count_);
  }

private:
  const int count_;
  std::atomic<int> next_{0};
};

// Whether the band of this wavelength shows phase contrast: its first Fresnel
// fringe, at the propagation's own distance, exceeds half a pixel.
bool needsPhaseContrast(double lambda, const World& world);

// One flag per band for a projection series (all false otherwise, or when the
// World disables phase simulation); logs one "Energy ..." line per band.
std::vector<bool> phaseContrastFlags(const std::vector<SpectrumComponent>& bands, const World& world, bool projSeries);

// Refuses matrix lists that cannot serve `count` images with a clear message.
void requireMatchingMatrices(size_t projections, size_t scenes, size_t inverses, int count);

// Exception slot of a series: code run under guard() has every exception
// captured (the last one wins); rethrow() raises it after the join.
class ErrorSlot {
public:
  template <class Body>
  void guard(Body&& body) noexcept {
    try {
      body();
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      error_ = std::current_exception();
    }
  }
  bool holdsError() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_ != nullptr;
  }
  void rethrow() const {
    std::exception_ptr e;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      e = error_;
    }
    if (e) std::rethrow_exception(e);
  }

private:
  mutable std::mutex mutex_;
  std::exception_ptr error_;
};
