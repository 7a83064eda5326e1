#pragma once
// The renderer's own use of the CUDA runtime, behind plain C++: selecting a
// rendering thread's device and owning device copies of the beam map and the
// filters. A build without CUDA links stubs that fail with the device message.

#include <string>
#include <vector>

// Makes `id` the calling thread's current device. Returns the CUDA error text
// on failure, an empty text on success.
std::string selectRenderDevice(int id);

// Device copy of host floats on the current device, freed by the destructor, so
// that an exception leaving a rendering thread releases it too.
class DeviceFloats {
public:
  DeviceFloats() = default;
  // Allocates and copies; throws std::runtime_error with the device message.
  explicit DeviceFloats(const std::vector<float>& host);
  ~DeviceFloats();
  DeviceFloats(const DeviceFloats&) = delete;
  DeviceFloats& operator=(const DeviceFloats&) = delete;
  DeviceFloats(DeviceFloats&& other) noexcept : data_(other.data_) { other.data_ = nullptr; }
  DeviceFloats& operator=(DeviceFloats&& other) noexcept;

  // Null for an empty object.
  float* get() const { return data_; }
  // Frees now; safe to repeat.
  void reset() noexcept;

private:
  float* data_ = nullptr;
};
