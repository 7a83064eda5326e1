/*
 * Builds reference Rayleigh arrays and files from xraylib in the layout the engine reads. The
 * append functions take each element's pair count from the Rayleigh_LV_* tables and spread the
 * abscissas evenly in log space. Elements must be appended in order of Z, as the engine finds them
 * through cumulative offsets.
 */
#include "MCS/processes/RayleighTestData_test.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include <boost/filesystem.hpp>
#include <xraylib.h>

#include "MCS/processes/PhotonTables.h"

namespace mcs::test {
namespace {

constexpr double kAvogadro = 6.02214076e23;
constexpr int kLastXraylibZ = 98;  // xraylib's Rayleigh data end here; 99 and 100 reuse it

// cm2/g -> mm2 per atom: times the atom's mass in grams, times 100 mm2/cm2.
double perAtom(int Z, double cm2PerGram) { return cm2PerGram * AtomicWeight(Z, nullptr) / kAvogadro * 100.0; }

// j = 0 gives lo and j = n - 1 gives hi, so n must be at least 2. For example, logPoint(1e-3, 100,
// 1, 6) is 1e-2.
double logPoint(double lo, double hi, int j, int n) { return lo * std::pow(hi / lo, double(j) / (n - 1)); }

void appendCrossSections(std::vector<float>& cs, int Z) {
  const int n = Rayleigh_LV_CS_NbIntervals(Z);
  const int source = std::min(Z, kLastXraylibZ);
  for (int j = 0; j < n; ++j) {
    const double E = logPoint(1e-4, 0.8, j, n);
    cs.push_back(static_cast<float>(E));
    // One barn is 1e-22 mm2, hence the factor 1e22.
    cs.push_back(static_cast<float>(perAtom(source, CS_Rayl(source, E * 1000.0, nullptr)) * 1e22));  // barn
  }
}

void appendScatteringFunctions(std::vector<float>& sf, int Z) {
  const int n = Rayleigh_LV_SF_NbIntervals(Z);
  const int source = std::min(Z, kLastXraylibZ);
  sf.push_back(0.0f);
  sf.push_back(static_cast<float>(source));
  // The pair at q = 0 cannot lie on a logarithmic grid, so it takes one of the n places and leaves
  // n - 1 here.
  for (int j = 0; j < n - 1; ++j) {
    const double q = logPoint(1e-3, 100.0, j, n - 1);
    sf.push_back(static_cast<float>(q * 1e14));
    // The floor is still a normal float, so a vanishing form factor is stored as a positive
    // number.
    sf.push_back(static_cast<float>(std::max(FF_Rayl(source, q, nullptr), 1e-30)));
  }
}

void writeFloats(const std::string& path, const std::vector<float>& values) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * 4));
}

}  // namespace

double xrlRayleighPerAtom(int Z, double energyMeV) { return perAtom(Z, CS_Rayl(Z, energyMeV * 1000.0, nullptr)); }
double xrlPhotoPerAtom(int Z, double energyMeV) { return perAtom(Z, CS_Photo(Z, energyMeV * 1000.0, nullptr)); }
double xrlFormFactor(int Z, double q) { return FF_Rayl(Z, q, nullptr); }

const RayleighArrays& xraylibRayleighArrays() {
  static const RayleighArrays data = [] {
    RayleighArrays d;
    for (int Z = 1; Z <= 100; ++Z) {
      appendCrossSections(d.cs, Z);
      appendScatteringFunctions(d.sf, Z);
    }
    return d;
  }();
  return data;
}

void writeRayleighFiles(const std::string& folder, const RayleighArrays& data) {
  boost::filesystem::create_directories(folder + "/elements/Rayleigh");
  writeFloats(folder + "/elements/Rayleigh/cs", data.cs);
  writeFloats(folder + "/elements/Rayleigh/sf", data.sf);
}

}  // namespace mcs::test
