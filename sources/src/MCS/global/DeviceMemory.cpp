/*
 * Wraps the CUDA calls for allocating, freeing, copying and clearing device memory. With CUDA,
 * each status is handed to HandleError together with the caller's file and line. Without it, the
 * same functions exist but throw, so callers compile and link either way.
 */
#include "MCS/global/DeviceMemory.h"

#include <string>

#include "common/core/Errors.h"

#ifdef KVR_HAVE_CUDA
#include "common/core/CudaCheck.cuh"
#endif

namespace mcs::device {

#ifdef KVR_HAVE_CUDA

void* allocate(std::size_t bytes, const char* file, int line) {
  void* pointer = nullptr;
  HandleError(cudaMalloc(&pointer, bytes), file, line);
  return pointer;
}

void release(void* pointer, const char* file, int line) {
  // Null is skipped, so an owner may release a pointer it never allocated.
  if (pointer != nullptr) HandleError(cudaFree(pointer), file, line);
}

void copyToDevice(void* deviceDst, const void* hostSrc, std::size_t bytes, const char* file, int line) {
  HandleError(cudaMemcpy(deviceDst, hostSrc, bytes, cudaMemcpyHostToDevice), file, line);
}

void copyToHost(void* hostDst, const void* deviceSrc, std::size_t bytes, const char* file, int line) {
  HandleError(cudaMemcpy(hostDst, deviceSrc, bytes, cudaMemcpyDeviceToHost), file, line);
}

// The size is in bytes, and zero bytes read back as 0 for integers and floats alike.
void zero(void* deviceDst, std::size_t bytes, const char* file, int line) {
  HandleError(cudaMemset(deviceDst, 0, bytes), file, line);
}

#else

namespace {
// Being noreturn lets the allocate stub below end without a return value.
[[noreturn]] void noCuda(const char* file, int line) {
  KVR_THROW(std::runtime_error, std::string("Monte Carlo device memory: this build has no CUDA support (") + file +
                                    " at " + std::to_string(line) + ")");
}
}  // namespace

void* allocate(std::size_t, const char* file, int line) { noCuda(file, line); }
void release(void* pointer, const char* file, int line) {
  // A null pointer must pass here too, so cleanup of an object that never used the device does not
  // throw.
  if (pointer != nullptr) noCuda(file, line);
}
void copyToDevice(void*, const void*, std::size_t, const char* file, int line) { noCuda(file, line); }
void copyToHost(void*, const void*, std::size_t, const char* file, int line) { noCuda(file, line); }
void zero(void*, std::size_t, const char* file, int line) { noCuda(file, line); }

#endif

}  // namespace mcs::device
