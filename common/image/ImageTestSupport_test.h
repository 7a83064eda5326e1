#pragma once
// Test helpers of the image tests: exception messages, and running the system
// Python on files we wrote to check that other readers see what we meant.

#include "common/testsupport/MessageOf.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <exception>
#include <string>

namespace kvr::test {

struct CommandResult {
  int status = -1;
  std::string output;
};

inline CommandResult runCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  std::array<char, 256> chunk;
  while (fgets(chunk.data(), static_cast<int>(chunk.size()), pipe)) result.output += chunk.data();
  result.status = pclose(pipe);
  return result;
}

// True when the interpreter of the build can import the module.
inline bool pythonHasModule(const std::string& module) {
  return runCommand(std::string(PELORIX_PYTHON) + " -c 'import " + module + "'").status == 0;
}

// Runs a Python script (given as text) with the arguments; returns its output.
inline CommandResult runPython(const std::string& scriptPath, const std::string& arguments) {
  return runCommand(std::string(PELORIX_PYTHON) + " " + scriptPath + " " + arguments);
}

}  // namespace kvr::test
