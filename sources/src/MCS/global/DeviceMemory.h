#pragma once
// Device allocations and copies of the engine, behind a plain C++ interface so
// that host code builds without CUDA. Every CUDA status goes through HandleError
// with the caller's file and line (pass __FILE__, __LINE__, or use the macros).
// In a build without CUDA every call throws std::runtime_error: only objects
// created for the GPU path reach them, and a CPU path never does.

#include <cstddef>

namespace mcs::device {

void* allocate(std::size_t bytes, const char* file, int line);
// Null pointers are ignored.
void release(void* pointer, const char* file, int line);
void copyToDevice(void* deviceDst, const void* hostSrc, std::size_t bytes, const char* file, int line);
void copyToHost(void* hostDst, const void* deviceSrc, std::size_t bytes, const char* file, int line);
void zero(void* deviceDst, std::size_t bytes, const char* file, int line);

template <class T>
T* allocateArray(std::size_t count, const char* file, int line) {
  return static_cast<T*>(allocate(sizeof(T) * count, file, line));
}

// Replaces *devicePtr with a fresh device copy of count host elements, freeing
// the previous array afterwards; if allocating or copying fails, devicePtr
// keeps the array it had.
template <class T>
void replaceCopy(T*& devicePtr, const T* host, std::size_t count, const char* file, int line) {
  T* fresh = allocateArray<T>(count, file, line);
  try {
    copyToDevice(fresh, host, sizeof(T) * count, file, line);
  } catch (...) {
    release(fresh, file, line);
    throw;
  }
  T* previous = devicePtr;
  devicePtr = fresh;
  release(previous, file, line);
}

}  // namespace mcs::device

#define MCS_DEVICE_ALLOC(T, count) ::mcs::device::allocateArray<T>((count), __FILE__, __LINE__)
#define MCS_DEVICE_FREE(pointer) ::mcs::device::release((pointer), __FILE__, __LINE__)
#define MCS_DEVICE_UPLOAD(devicePtr, host, count) ::mcs::device::replaceCopy((devicePtr), (host), (count), __FILE__, __LINE__)
