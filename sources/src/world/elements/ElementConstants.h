#pragma once
// Physical constants of the element tables, with the exact values the tables
// were defined with (changing a digit moves every tabulated wavelength key).

namespace elements {

constexpr double kPlanckTimesLightSpeed = 1.9864456832693028e-25;  // J·m
constexpr double kElementaryCharge = 1.60217657e-19;               // C
constexpr double kClassicalElectronRadius = 2.817940326727e-15;    // m
constexpr double kAvogadro = 6.0221412927e23;                      // 1/mol
constexpr double kTwoPi = 6.283185307179586;

// Wavelength in metres of a photon of energy keV.
inline double wavelengthFromKeV(double keV) {
  return kPlanckTimesLightSpeed / (keV * 1000.0 * kElementaryCharge);
}

// Wavelength in metres of a photon of energy eV (the unit of the spectra).
inline double wavelengthFromEV(double eV) { return kPlanckTimesLightSpeed / (eV * kElementaryCharge); }

// Energy in eV of a photon of this wavelength in metres.
inline double eVFromWavelength(double wavelength) { return kPlanckTimesLightSpeed / (wavelength * kElementaryCharge); }

// λ² r_e N_A: multiplied by f / (2π A) it gives δ/ρ (f1) or β/ρ (f2) in m3/kg.
inline double opticalConstantFactor(double wavelength) {
  return wavelength * wavelength * kClassicalElectronRadius * kAvogadro;
}

}  // namespace elements
