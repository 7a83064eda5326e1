/*
 * Loads the two Rayleigh tables into memory and stops a bad file before its numbers reach the
 * interpolation. Each loader builds its path, opens the file with an exact size check, reads it in
 * one go and then walks the pairs of elements 1 to 100; the caller owns the returned array.
 * checkRayleighFiles ends after the size check, so it accepts a file whose pairs the loaders would
 * still reject.
 */
#include "MCS/processes/RayleighData.h"

#include <cmath>
#include <fstream>

#include "common/core/Errors.h"
#include "MCS/processes/PhotonTables.h"

namespace mcs {
namespace {

// Opening at the end of the file makes tellg return its size. The final seekg moves back to the
// first float, which readFloats depends on.
std::ifstream openSized(const std::string& operation, const std::string& path, int floats) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file)
    KVR_THROW(std::runtime_error, operation + ": cannot open the Rayleigh data file \"" + kvr::excerpt(path) + "\"");
  const std::streamoff bytes = file.tellg();
  // The 213,816 floats of the cross-section file give 855,264 bytes. If tellg fails it returns -1,
  // which cannot match and ends in the size error.
  const std::streamoff expected = static_cast<std::streamoff>(floats) * 4;
  if (bytes != expected)
    KVR_THROW(std::invalid_argument, operation + ": the Rayleigh data file \"" + kvr::excerpt(path) + "\" holds " +
                                         std::to_string(bytes) + " bytes, expected " + std::to_string(expected));
  file.seekg(0);
  return file;
}

// The files are little-endian float32, the byte order of every host we build for.
std::unique_ptr<float[]> readFloats(const std::string& operation, const std::string& path, int floats) {
  std::ifstream file = openSized(operation, path, floats);
  std::unique_ptr<float[]> data(new float[floats]);
  if (!file.read(reinterpret_cast<char*>(data.get()), static_cast<std::streamsize>(floats) * 4))
    KVR_THROW(std::runtime_error, operation + ": read error in \"" + kvr::excerpt(path) + "\"");
  return data;
}

// Every element's pairs must have strictly ascending, non-negative abscissas
// (interpolation divides by their differences) and finite, non-negative values.
void validatePairs(const std::string& operation, const std::string& path, const float* data, bool crossSections) {
  for (int Z = 1; Z <= 100; ++Z) {
    // Offsets count floats, not pairs: pair j has its abscissa at offset + 2 * j and its value one
    // further. The walk relies on the tables staying within the float count that the size check
    // enforced.
    const uint32_t offset = crossSections ? Rayleigh_LV_CS_CumulIntervals(Z) : Rayleigh_LV_SF_CumulIntervals(Z);
    const int count = crossSections ? Rayleigh_LV_CS_NbIntervals(Z) : Rayleigh_LV_SF_NbIntervals(Z);
    for (int j = 0; j < count; ++j) {
      const float x = data[offset + 2 * j], y = data[offset + 2 * j + 1];
      // The first abscissa may be 0, but later ones must exceed their predecessor, so equal
      // neighbours are refused too. A NaN fails either comparison; infinity is left to the
      // isfinite test below.
      const bool ascending = j == 0 ? x >= 0.0f : x > data[offset + 2 * j - 2];
      const bool valueOk = std::isfinite(y) && y >= 0.0f;
      if (!(ascending && std::isfinite(x)) || !valueOk)
        KVR_THROW(std::invalid_argument, operation + ": the Rayleigh data file \"" + kvr::excerpt(path) + "\" has " +
                                             (valueOk ? "an abscissa out of order" : "a negative or non-finite value") +
                                             " for element " + std::to_string(Z) + " at pair " + std::to_string(j));
    }
  }
}

}  // namespace

std::string rayleighCrossSectionPath(const std::string& dataFolder) { return dataFolder + "/elements/Rayleigh/cs"; }
std::string rayleighScatteringFunctionPath(const std::string& dataFolder) {
  return dataFolder + "/elements/Rayleigh/sf";
}

std::unique_ptr<float[]> loadRayleighCrossSections(const std::string& dataFolder) {
  const std::string path = rayleighCrossSectionPath(dataFolder);
  std::unique_ptr<float[]> data = readFloats("loadRayleighCrossSections", path, kRayleighCsFloats);
  validatePairs("loadRayleighCrossSections", path, data.get(), true);
  return data;
}

std::unique_ptr<float[]> loadRayleighScatteringFunctions(const std::string& dataFolder) {
  const std::string path = rayleighScatteringFunctionPath(dataFolder);
  std::unique_ptr<float[]> data = readFloats("loadRayleighScatteringFunctions", path, kRayleighSfFloats);
  validatePairs("loadRayleighScatteringFunctions", path, data.get(), false);
  return data;
}

void checkRayleighFiles(const std::string& dataFolder) {
  openSized("loadRayleighCrossSections", rayleighCrossSectionPath(dataFolder), kRayleighCsFloats);
  openSized("loadRayleighScatteringFunctions", rayleighScatteringFunctionPath(dataFolder), kRayleighSfFloats);
}

}  // namespace mcs
