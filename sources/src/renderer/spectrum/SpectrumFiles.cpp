// Plot curves of the spectrum and its two tab-separated text files.

#include "world/elements/ElementConstants.h"
#include "common/core/Errors.h"
#include "common/image/AtomicFile.h"
#include "Spectrum.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <locale>

namespace {

// Written under a temporary name and renamed into place once complete, so a
// full disk never leaves an empty or cut table behind. The C locale keeps a
// user locale with digit grouping away from the numbers.
void writeFile(const std::string& fileName, const char* operation, kvr::LinkAtTarget link,
               const std::function<void(std::ostream&)>& body) {
  kvr::writeStreamAtomically(
      fileName, operation,
      [&](std::ostream& out) {
        out.imbue(std::locale::classic());
        body(out);
      },
      std::ios::out, link);
}

}  // namespace

void normalizeByMaximum(std::vector<float>& values) {
  float largest = 0.f;
  for (float v : values) largest = std::fmax(largest, v);
  // A curve of zeros (nothing detected, a filter that stops everything) stays
  // at zero: divided by its largest value it would be drawn nowhere.
  if (!(largest > 0.f) || !std::isfinite(largest)) return;
  for (float& v : values) v = v / largest;
}

void Spectrum::computePlotCurves(const World& world) {
  curves.clear();
  const std::size_t n = sourceSpectrum.size();
  const auto add = [this, n](const std::string& name, std::vector<float> w) {
    normalizeByMaximum(w);
    std::vector<CurvePoint>& curve = curves[name];
    for (std::size_t i = 0; i < n; ++i) curve.push_back({float(double(energies[i]) * 0.001), w[i]});
  };
  add("Source\nspectrum", sourceSpectrum);
  // Without a filter the beam passes whole: a transmission of 1 at every energy.
  add("Filter", world.filters.empty() ? std::vector<float>(n, 1.f) : filterTransmission);
  std::vector<float> sensitivity(n);
  const double gain = world.detector.scintillator.gain;
  for (std::size_t i = 0; i < n; ++i)
    sensitivity[i] = float(double(scintillatorAbsorption[i]) * gain * double(energies[i]) * 0.001);
  add("Scintillator\nsensitivity", sensitivity);
  add("Total", getDetectedSpectrum());

  float largest = 0.f;
  for (const SpectrumComponent& band : components) largest = std::max(largest, band.electronFlux);
  std::vector<CurvePoint>& spikes = curves["Discretized total"];
  for (const SpectrumComponent& band : components) {
    // hc / (x e) turns an energy in eV into a wavelength and a wavelength back into eV.
    const float keV = float(elements::wavelengthFromEV(double(band.wavelength)) * 0.001);
    const float y = largest > 0.f ? band.electronFlux / largest : 0.f;
    spikes.insert(spikes.end(), {{keV, 0.f}, {keV, y}, {keV, 0.f}});
  }
}

void Spectrum::saveSpectrums(const std::string& fileName, kvr::LinkAtTarget link) const {
  const std::vector<float> filtered = getFilteredSourceSpectrum();
  const std::vector<float> detected = getDetectedSpectrum();
  writeFile(fileName, "Spectrum::saveSpectrums", link, [&](std::ostream& out) {
    out << "#Energy(eV)\tSource(Xphotons.m-2.s-1)\tSource filtered(Xphotons.m-2.s-1)\t"
           "Detected(optical photons.m-2.s-1)\n";
    for (std::size_t i = 0; i < sourceSpectrum.size(); ++i)
      out << energies[i] << '\t' << sourceSpectrum[i] << '\t' << filtered[i] << '\t' << detected[i] << "\t\n";
  });
}

void Spectrum::saveComponents(const std::string& fileName, kvr::LinkAtTarget link) const {
  writeFile(fileName, "Spectrum::saveComponents", link, [&](std::ostream& out) {
    out << "#Start energy(keV)\tStop energy(keV)\tAvg detected energy(keV)\tRaw flux\tFiltered flux\t"
           "Detected flux\tDetected optical flux\tCounts\n";
    for (const SpectrumComponent& band : components)
      out << double(band.startEnergy) / 1000.0 << '\t' << double(band.stopEnergy) / 1000.0 << '\t'
          << double(band.meanEnergy) / 1000.0 << '\t' << band.rawFlux << '\t' << band.filteredFlux << '\t'
          << band.detectedFlux << '\t' << band.electronFlux << '\t' << band.counts << '\n';
  });
}
