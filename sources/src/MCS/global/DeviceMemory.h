#pragma once
// Typed device arrays of the engine over the raw device memory of
// common/core/Device.h: the engine keeps device pointers in the plain records
// its kernels read. Every CUDA status goes through HandleError with the
// caller's file and line (the macros pass them). In a build without CUDA every
// call throws std::runtime_error: only objects created for the GPU path reach
// them, and a CPU path never does.

#include <cstddef>

#include "common/core/Device.h"

namespace mcs::device {

template <class T>
T* allocateArray(std::size_t count, const char* file, int line) {
  return static_cast<T*>(kvr::deviceAllocate(sizeof(T) * count, file, line));
}

// Replaces *devicePtr with a fresh device copy of count host elements, freeing
// the previous array afterwards; if allocating or copying fails, devicePtr
// keeps the array it had.
template <class T>
void replaceCopy(T*& devicePtr, const T* host, std::size_t count, const char* file, int line) {
  T* fresh = allocateArray<T>(count, file, line);
  try {
    kvr::copyToDevice(fresh, host, sizeof(T) * count, file, line);
  } catch (...) {
    kvr::deviceFree(fresh, file, line);
    throw;
  }
  T* previous = devicePtr;
  devicePtr = fresh;
  kvr::deviceFree(previous, file, line);
}

}  // namespace mcs::device

#define MCS_DEVICE_ALLOC(T, count) ::mcs::device::allocateArray<T>((count), __FILE__, __LINE__)
#define MCS_DEVICE_FREE(pointer) ::kvr::deviceFree((pointer), __FILE__, __LINE__)
#define MCS_DEVICE_UPLOAD(devicePtr, host, count) ::mcs::device::replaceCopy((devicePtr), (host), (count), __FILE__, __LINE__)
