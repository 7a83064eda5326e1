#pragma once
// Device selection and small reporting services of the Monte Carlo engine.
// Plain C++: callers need no CUDA headers, and a build without CUDA reports
// "No CUDA device found" from set_gpu_device.

#include <string>

#include <glm/vec3.hpp>

namespace mcs {

// Selects device (device modulo the device count) for the calling host thread
// after checking its major compute capability against minimumMajor. Must run on
// the thread that then builds and runs the engine: CUDA's current device is
// per thread. Throws std::runtime_error when there is no device or it is too old.
void set_gpu_device(int device, float minimumMajor);

// Logs a notice and resets the current device; returns the CUDA status
// (0 on success; -1 in a build without CUDA).
int reset_gpu();

// Colour of value on a blue-cyan-green-yellow-red scale over [minimum, maximum];
// values outside take the colour of the nearer end.
glm::vec3 color_from_value(float value, float minimum, float maximum);

// Logs "[Memory usage]<label><amount><unit>" with the unit B, kB, MB or GB.
void print_memory_usage(std::string label, unsigned int bytes);

// Prints "[Run time] <label>: [h ][m ][s ]ms" (coloured tag) to standard output.
void print_run_time(std::string label, double seconds);

// The pieces above that do not touch a device, exposed for reuse and tests.
int wrapDeviceIndex(int device, int count);
bool meetsMinimumMajor(int major, float minimumMajor);
std::string memoryUsageText(const std::string& label, unsigned int bytes);
std::string runTimeText(const std::string& label, double seconds);

}  // namespace mcs
