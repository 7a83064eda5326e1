/*
 * Wraps CUDA device queries, selection and memory calls so that the same functions exist with or
 * without CUDA. KVR_HAVE_CUDA chooses the bodies; those without it report no device or throw
 * through throwNoCuda. Device ids are checked against cudaDeviceCount, which listDevices also uses
 * as its range. A DeviceBuffer owns its pointer until reset, destruction or a move ends that.
 */
#include "Device.h"

#include <stdexcept>
#include <utility>

#include "CudaError.h"
#include "Errors.h"

#ifdef KVR_HAVE_CUDA
#include "CudaCheck.cuh"
#endif

namespace kvr {

const char* const noCudaReason = "CUDA support is not compiled into this build";

void throwNoCuda(const char* function, const char* file, int line) {
  // There is no device to name, so -1 takes its place. The position recorded is the one passed in,
  // not this helper's, and the final true has the message logged before the throw.
  detail::throwWithTrace<std::runtime_error>(cudaDeviceErrorMessage(-1, noCudaReason), file, line, function, true);
}

bool cudaCompiledIn() {
#ifdef KVR_HAVE_CUDA
  return true;
#else
  return false;
#endif
}

int cudaDeviceCount() {
#ifdef KVR_HAVE_CUDA
  int count = 0;  // left unwritten when the call fails (no driver on the machine)
  if (cudaGetDeviceCount(&count) != cudaSuccess) {
    cudaGetLastError();  // clear the sticky error for later calls
    return 0;
  }
  return count;
#else
  return 0;
#endif
}

std::string cudaUnavailableReason() {
#ifdef KVR_HAVE_CUDA
  int count = 0;
  const cudaError_t error = cudaGetDeviceCount(&count);
  if (error != cudaSuccess) {
    // The code is already held in error, so clearing the thread's CUDA error does not lose the
    // reason returned next.
    cudaGetLastError();
    return cudaGetErrorString(error);
  }
  // A call that succeeds but counts zero devices has no error text of its own, so the reason is
  // worded here.
  return count > 0 ? std::string() : "no CUDA-capable device is detected";
#else
  return noCudaReason;
#endif
}

DeviceProperties deviceProperties(int id) {
  const int count = cudaDeviceCount();
  // With a count of 2, ids 0 and 1 pass. Without CUDA the count is 0, so every id is refused here
  // and the rest of the function is not reached.
  if (id < 0 || id >= count)
    KVR_THROW(std::invalid_argument, "deviceProperties: no CUDA device " + std::to_string(id) + " (" +
                                         std::to_string(count) + " on this machine)");
  DeviceProperties result;
  result.id = id;
#ifdef KVR_HAVE_CUDA
  cudaDeviceProp properties{};
  KVR_CUDA_CHECK(cudaGetDeviceProperties(&properties, id));
  result.name = properties.name;
  result.totalMemory = properties.totalGlobalMem;
  result.major = properties.major;
  result.minor = properties.minor;
#endif
  return result;
}

std::vector<DeviceProperties> listDevices() {
  std::vector<DeviceProperties> devices;
  for (int id = 0, count = cudaDeviceCount(); id < count; ++id) {
    // A device whose properties cannot be read is left out; the others keep
    // their runtime number.
    try {
      devices.push_back(deviceProperties(id));
    } catch (const std::exception&) {
    }
  }
  return devices;
}

std::string currentDeviceText() {
  // Without CUDA this 0 is printed as it stands, giving "no device (id:0)".
  int device = 0;
#ifdef KVR_HAVE_CUDA
  cudaGetDevice(&device);
  cudaDeviceProp properties{};
  cudaGetDeviceProperties(&properties, device);
  return std::string(properties.name) + " (id:" + std::to_string(device) + ")";
#else
  return "no device (id:" + std::to_string(device) + ")";
#endif
}

std::string trySelectDevice(int id) {
#ifdef KVR_HAVE_CUDA
  const cudaError_t err = cudaSetDevice(id);
  if (err == cudaSuccess) return {};
  cudaGetLastError();  // the failure must not be blamed on the next launch
  const std::string reason = cudaGetErrorString(err);
#else
  const std::string reason = noCudaReason;
#endif
  return "Setting GPU id to " + std::to_string(id) + " failed with the error: " + reason;
}

void selectDevice(int id) {
  const std::string failure = trySelectDevice(id);
  // A failure text carries its fixed "Setting GPU id to" prefix, so an empty string can only mean
  // success.
  if (!failure.empty()) KVR_THROW(std::runtime_error, failure);
}

#ifdef KVR_HAVE_CUDA

void* deviceAllocate(std::size_t bytes, const char* file, int line) {
  void* pointer = nullptr;
  HandleError(cudaMalloc(&pointer, bytes), file, line);
  return pointer;
}

void deviceFree(void* pointer, const char* file, int line) {
  // The null test comes first so that cleanup code can pass a pointer that was never allocated.
  if (pointer != nullptr) HandleError(cudaFree(pointer), file, line);
}

void copyToDevice(void* deviceDst, const void* hostSrc, std::size_t bytes, const char* file, int line) {
  HandleError(cudaMemcpy(deviceDst, hostSrc, bytes, cudaMemcpyHostToDevice), file, line);
}

void copyToHost(void* hostDst, const void* deviceSrc, std::size_t bytes, const char* file, int line) {
  HandleError(cudaMemcpy(hostDst, deviceSrc, bytes, cudaMemcpyDeviceToHost), file, line);
}

void deviceZero(void* deviceDst, std::size_t bytes, const char* file, int line) {
  HandleError(cudaMemset(deviceDst, 0, bytes), file, line);
}

DeviceBuffer::DeviceBuffer(std::size_t bytes) : bytes_(bytes) {
  // If this check throws, the destructor does not run, because construction has not finished; a
  // failed cudaMalloc leaves nothing to free.
  KVR_CUDA_CHECK(cudaMalloc(&data_, bytes));
}

void DeviceBuffer::upload(const void* host, std::size_t bytes) {
  // A 16-byte buffer accepts 16 bytes and refuses 17 before CUDA is called. A smaller count is
  // allowed and writes only the start of the buffer.
  if (bytes > bytes_) KVR_THROW(std::invalid_argument, "DeviceBuffer::upload: more bytes than the buffer holds");
  KVR_CUDA_CHECK(cudaMemcpy(data_, host, bytes, cudaMemcpyHostToDevice));
}

void DeviceBuffer::download(void* host, std::size_t bytes) const {
  if (bytes > bytes_) KVR_THROW(std::invalid_argument, "DeviceBuffer::download: more bytes than the buffer holds");
  KVR_CUDA_CHECK(cudaMemcpy(host, data_, bytes, cudaMemcpyDeviceToHost));
}

void DeviceBuffer::reset() noexcept {
  // The result of cudaFree is dropped because this function is noexcept and runs in the
  // destructor, where a throw would end the program. Clearing both fields makes a second call do
  // nothing.
  if (data_ != nullptr) cudaFree(data_);
  data_ = nullptr;
  bytes_ = 0;
}

#else

void* deviceAllocate(std::size_t, const char* file, int line) { throwNoCuda("kvr::deviceAllocate", file, line); }
void deviceFree(void* pointer, const char* file, int line) {
  // Null is accepted as in the CUDA build, so shared cleanup code behaves the same in both.
  if (pointer != nullptr) throwNoCuda("kvr::deviceFree", file, line);
}
void copyToDevice(void*, const void*, std::size_t, const char* file, int line) {
  throwNoCuda("kvr::copyToDevice", file, line);
}
void copyToHost(void*, const void*, std::size_t, const char* file, int line) {
  throwNoCuda("kvr::copyToHost", file, line);
}
void deviceZero(void*, std::size_t, const char* file, int line) { throwNoCuda("kvr::deviceZero", file, line); }

DeviceBuffer::DeviceBuffer(std::size_t) { throwNoCuda("kvr::DeviceBuffer::DeviceBuffer", __FILE__, __LINE__); }
void DeviceBuffer::upload(const void*, std::size_t) { throwNoCuda("kvr::DeviceBuffer::upload", __FILE__, __LINE__); }
void DeviceBuffer::download(void*, std::size_t) const {
  throwNoCuda("kvr::DeviceBuffer::download", __FILE__, __LINE__);
}
// No allocation succeeds in this build, so there is nothing to free and only the empty state is
// restored.
void DeviceBuffer::reset() noexcept {
  data_ = nullptr;
  bytes_ = 0;
}

#endif

DeviceBuffer DeviceBuffer::adopt(void* devicePointer, std::size_t bytes) {
  DeviceBuffer buffer;
  buffer.data_ = devicePointer;
  // A null pointer forces the size to 0, so that size() never promises bytes that get() cannot
  // give. From here on the buffer frees the pointer, and the caller must not.
  buffer.bytes_ = devicePointer != nullptr ? bytes : 0;
  return buffer;
}

void DeviceBuffer::assign(const void* host, std::size_t bytes) {
  // Returning before any CUDA call lets an empty vector be copied on a machine without a device.
  if (bytes == 0) return;
  // The new memory is filled before it replaces the old. If allocation or upload throws, this
  // buffer keeps its contents and fresh frees its own; until the move, both blocks exist at once.
  DeviceBuffer fresh(bytes);
  fresh.upload(host, bytes);
  *this = std::move(fresh);
}

DeviceBuffer::~DeviceBuffer() { reset(); }

// Emptying the source leaves one owner, so the memory is not freed twice.
DeviceBuffer::DeviceBuffer(DeviceBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

DeviceBuffer& DeviceBuffer::operator=(DeviceBuffer&& other) noexcept {
  // Without this test, moving a buffer onto itself would free the memory it is meant to keep.
  if (this != &other) {
    reset();
    data_ = std::exchange(other.data_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

}  // namespace kvr
