#pragma once
// Resources folders written by the source tests. The spectra cache is keyed by
// file name for the whole process, so every test file gets a name of its own.

#include "common/testsupport/TempDir.h"

#include <boost/filesystem/operations.hpp>

#include <string>

namespace kvr::test {

inline std::string uniqueSpectrumName(const std::string& stem) {
  static int counter = 0;
  return stem + "_" + std::to_string(++counter);
}

// A resources folder with its spectra and tube-table folders.
class ResourcesDir {
public:
  ResourcesDir() {
    for (const char* folder : {"spectrums", "reflexionTube", "transmissionTube"})
      boost::filesystem::create_directories(dir_.path() / folder);
  }
  std::string path() const { return dir_.path().string(); }
  // Writes "spectrums/<name>" and returns the name.
  std::string spectrum(const std::string& name, const std::string& text) const {
    writeFile(dir_.file("spectrums/" + name), text);
    return name;
  }
  void tube(const std::string& folder, const std::string& name, const std::string& bytes) const {
    writeFile(dir_.file(folder + "/" + name), bytes);
  }

private:
  TempDir dir_;
};

}  // namespace kvr::test
