#include "MCS/processes/RayleighData.h"

#include <fstream>

#include "Errors.h"
#include "MCS/processes/PhotonTables.h"

namespace mcs {
namespace {

std::ifstream openSized(const std::string& operation, const std::string& path, int floats) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) KVR_THROW(std::runtime_error, operation + ": cannot open the Rayleigh data file \"" + path + "\"");
  const std::streamoff bytes = file.tellg();
  const std::streamoff expected = static_cast<std::streamoff>(floats) * 4;
  if (bytes != expected)
    KVR_THROW(std::invalid_argument, operation + ": the Rayleigh data file \"" + path + "\" holds " +
                                         std::to_string(bytes) + " bytes, expected " + std::to_string(expected));
  file.seekg(0);
  return file;
}

// The files are little-endian float32, the byte order of every host we build for.
std::unique_ptr<float[]> readFloats(const std::string& operation, const std::string& path, int floats) {
  std::ifstream file = openSized(operation, path, floats);
  std::unique_ptr<float[]> data(new float[floats]);
  if (!file.read(reinterpret_cast<char*>(data.get()), static_cast<std::streamsize>(floats) * 4))
    KVR_THROW(std::runtime_error, operation + ": read error in \"" + path + "\"");
  return data;
}

}  // namespace

std::string rayleighCrossSectionPath(const std::string& dataFolder) { return dataFolder + "/elements/Rayleigh/cs"; }
std::string rayleighScatteringFunctionPath(const std::string& dataFolder) {
  return dataFolder + "/elements/Rayleigh/sf";
}

std::unique_ptr<float[]> loadRayleighCrossSections(const std::string& dataFolder) {
  return readFloats("loadRayleighCrossSections", rayleighCrossSectionPath(dataFolder), kRayleighCsFloats);
}

std::unique_ptr<float[]> loadRayleighScatteringFunctions(const std::string& dataFolder) {
  return readFloats("loadRayleighScatteringFunctions", rayleighScatteringFunctionPath(dataFolder),
                    kRayleighSfFloats);
}

void checkRayleighFiles(const std::string& dataFolder) {
  openSized("loadRayleighCrossSections", rayleighCrossSectionPath(dataFolder), kRayleighCsFloats);
  openSized("loadRayleighScatteringFunctions", rayleighScatteringFunctionPath(dataFolder), kRayleighSfFloats);
}

}  // namespace mcs
