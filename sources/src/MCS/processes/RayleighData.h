#pragma once
// The Livermore Rayleigh data files of the resources folder, read whole. Both are
// headerless little-endian float32 files of (abscissa, value) pairs, element
// after element, Z = 1..100, with the per-element pair counts of the
// Rayleigh_LV_* tables:
//   "<dataFolder>/elements/Rayleigh/cs": (energy MeV, cross section per atom barn),
//       213,816 floats;
//   "<dataFolder>/elements/Rayleigh/sf": (momentum transfer sin(theta/2)/lambda in
//       units of 1e-6 cm^-1 (= 1e14 x the value in 1/Angstrom), scattering function),
//       28,824 floats; each element's first pair is at momentum transfer 0.

#include <memory>
#include <string>

namespace mcs {

std::string rayleighCrossSectionPath(const std::string& dataFolder);
std::string rayleighScatteringFunctionPath(const std::string& dataFolder);

// Throw std::runtime_error for a file that cannot be opened and
// std::invalid_argument for one of the wrong size, or whose pairs are out of
// order or hold negative or non-finite values, naming the file.
std::unique_ptr<float[]> loadRayleighCrossSections(const std::string& dataFolder);
std::unique_ptr<float[]> loadRayleighScatteringFunctions(const std::string& dataFolder);

// Checks both files (presence and exact size) without keeping their data.
void checkRayleighFiles(const std::string& dataFolder);

}  // namespace mcs
