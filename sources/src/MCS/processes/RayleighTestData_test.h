#pragma once
// Independent references for the photon-physics tests, from xraylib: per-atom
// cross sections, form factors, and Rayleigh data arrays/files laid out as the
// engine reads them (per-element pair counts of the Rayleigh_LV_* tables).

#include <string>
#include <vector>

namespace mcs::test {

// xraylib cross sections (cm2/g at keV) per atom, in mm2, at E in MeV.
double xrlRayleighPerAtom(int Z, double energyMeV);
double xrlPhotoPerAtom(int Z, double energyMeV);
// Atomic form factor at momentum transfer q = sin(theta/2)/lambda in 1/Angstrom.
double xrlFormFactor(int Z, double q);

struct RayleighArrays {
  std::vector<float> cs;  // (energy MeV, barn) pairs, 0.1 keV .. 0.8 MeV
  std::vector<float> sf;  // (1e14 x q[1/A], F) pairs, first at q = 0, then 1e-3 .. 100 1/A
};

// Built once per process (about 120k xraylib calls).
const RayleighArrays& xraylibRayleighArrays();

// Writes "<folder>/elements/Rayleigh/cs" and ".../sf".
void writeRayleighFiles(const std::string& folder, const RayleighArrays& data);

}  // namespace mcs::test
