#pragma once
// The cancel request of the run that owns a computation: a flag that the
// owner sets under its mutex from any thread. Casting reads it only now and
// then (every 1000 triangles), never per pixel.

#include <mutex>

struct CancelFlag {
  std::mutex* mutex = nullptr;
  const bool* cancelled = nullptr;

  // False when no flag was given.
  bool isSet() const {
    if (!cancelled) return false;
    if (!mutex) return *cancelled;
    std::lock_guard<std::mutex> lock(*mutex);
    return *cancelled;
  }
};
