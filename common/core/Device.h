#pragma once
// The CUDA devices of this machine behind plain C++, so that callers need no
// CUDA headers: their count and properties, the calling thread's device, and
// device memory, raw or owned by an object.
//
// One convention for builds without CUDA: there is no device (the count is 0),
// selecting one gives the failure message with the reason
// "CUDA support is not compiled into this build", and every allocation or copy
// throws std::runtime_error with the "Cuda error with device:-1" message and
// that reason (throwNoCuda). Only GPU paths reach them; a CPU path never does.

#include <cstddef>
#include <string>
#include <vector>

namespace kvr {

// True when this build contains the CUDA paths.
bool cudaCompiledIn();

// Number of usable CUDA devices; 0 without a driver, without a device or in a
// build without CUDA. Never throws.
int cudaDeviceCount();
// Why there is no device, for a message: CUDA's own reason ("CUDA driver
// version is insufficient for CUDA runtime version", "no CUDA-capable device
// is detected") or noCudaReason; empty when there is one. Never throws.
std::string cudaUnavailableReason();

struct DeviceProperties {
  int id = -1;
  std::string name;
  std::size_t totalMemory = 0;  // bytes of global memory
  int major = 0;                // compute capability
  int minor = 0;
};

// std::invalid_argument when id is not one of this machine's devices.
DeviceProperties deviceProperties(int id);
// Every readable device of this machine in id order (a device whose
// properties cannot be read is left out); empty without devices. Never throws.
std::vector<DeviceProperties> listDevices();

// "<device name> (id:<n>)" of the calling thread's device.
std::string currentDeviceText();

// Makes id the calling thread's device: CUDA's current device belongs to the
// host thread, so a thread selects before any other CUDA work. Returns an empty
// text on success; otherwise the message "Setting GPU id to <id> failed with
// the error: <reason>" for the caller to log or throw (the thread's CUDA error
// is cleared, so the next launch check does not report it again).
std::string trySelectDevice(int id);
// trySelectDevice, throwing its message as std::runtime_error.
void selectDevice(int id);

// The reason of every device failure in a build without CUDA.
extern const char* const noCudaReason;
// Throws std::runtime_error "Cuda error with device:-1 Error:<noCudaReason>.
// <advice>", carrying the function, file and line.
[[noreturn]] void throwNoCuda(const char* function, const char* file, int line);

// Raw device memory, for engines that keep device pointers in the plain
// records their kernels read. A failing CUDA call throws through HandleError
// ("Cuda error: <CUDA error text>. <advice>") with the caller's file and line.
void* deviceAllocate(std::size_t bytes, const char* file, int line);
// Null pointers are ignored.
void deviceFree(void* pointer, const char* file, int line);
void copyToDevice(void* deviceDst, const void* hostSrc, std::size_t bytes, const char* file, int line);
void copyToHost(void* hostDst, const void* deviceSrc, std::size_t bytes, const char* file, int line);
void deviceZero(void* deviceDst, std::size_t bytes, const char* file, int line);

// Device memory on the calling thread's device, freed by the destructor, so an
// exception that leaves a thread frees it too. Failures throw std::runtime_error
// with the "Cuda error with device:" message.
class DeviceBuffer {
public:
  DeviceBuffer() = default;
  explicit DeviceBuffer(std::size_t bytes);
  // Takes over `bytes` bytes that cudaMalloc gave (the reconstruction's
  // allocation waits for free memory first).
  static DeviceBuffer adopt(void* devicePointer, std::size_t bytes);
  // A device copy of host values; an empty vector gives an empty buffer.
  template <class T>
  static DeviceBuffer copyOf(const std::vector<T>& host) {
    DeviceBuffer buffer;
    buffer.assign(host.data(), host.size() * sizeof(T));
    return buffer;
  }

  ~DeviceBuffer();
  DeviceBuffer(const DeviceBuffer&) = delete;
  DeviceBuffer& operator=(const DeviceBuffer&) = delete;
  DeviceBuffer(DeviceBuffer&& other) noexcept;
  DeviceBuffer& operator=(DeviceBuffer&& other) noexcept;

  // Null for an empty buffer.
  void* get() const { return data_; }
  template <class T>
  T* as() const {
    return static_cast<T*>(data_);
  }
  std::size_t size() const { return bytes_; }
  explicit operator bool() const { return data_ != nullptr; }

  // Copies `bytes` (at most size()) bytes between the buffer's start and the host.
  void upload(const void* host, std::size_t bytes);
  void download(void* host, std::size_t bytes) const;
  // Frees now; safe to repeat.
  void reset() noexcept;

private:
  void assign(const void* host, std::size_t bytes);

  void* data_ = nullptr;
  std::size_t bytes_ = 0;
};

}  // namespace kvr
