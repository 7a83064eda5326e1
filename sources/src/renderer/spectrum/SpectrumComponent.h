#pragma once
// One energy band of the detected spectrum. The renderer draws each band as a
// single monochromatic pass at its mean wavelength; the noise model takes its
// photon flux and conversion efficiency from here. Fluxes are per detector
// pixel for one acquisition (all accumulated frames, before averaging).

struct SpectrumComponent {
  float wavelength = 0.0f;    // m, of the band's mean detected energy
  float rawFlux = 0.0f;       // source photons per pixel
  float filteredFlux = 0.0f;  // photons per pixel behind the beam filters
  float detectedFlux = 0.0f;  // X-ray photons absorbed in the scintillator, per pixel
  float electronFlux = 0.0f;  // photo-electrons per pixel in the camera
  float counts = 0.0f;        // camera counts (ADU) per pixel
  float efficiency = 0.0f;    // electrons per detected X-ray photon
  float meanEnergy = 0.0f;    // eV, mean energy of the detected photons
  float startEnergy = 0.0f;   // eV, first sample of the band
  float stopEnergy = 0.0f;    // eV, last sample of the band
};

static_assert(sizeof(SpectrumComponent) == 10 * sizeof(float), "a band is ten packed floats");
