#pragma once
// Everything the system derives from a World about X-ray energies: the energy
// grid, the source spectrum at the detector, the transmission of the beam
// filters, the absorption of the scintillator, the detector sensitivity, the
// energy bands the renderer works with and the curves of the spectrum plot.
// A plain copyable value: it travels by value in queued Qt signals.
//
// Units: eV for energies in memory, photons per m2 and per s in each energy
// sample for the source spectrum, optical photons per m2 and per s for the
// detected spectrum, keV in the band file and the plot curves.

#include "SpectrumComponent.h"
#include "common/image/AtomicFile.h"

#include <QMetaType>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class RunControl;
class World;

// One point of a plot curve: energy in keV, value normalised to the curve's maximum.
struct CurvePoint {
  float x = 0.f;
  float y = 0.f;
};

// Angular emission of the source, row-major, sizeX values per row.
struct AngularTable {
  std::vector<float> values{1.0f};
  std::int32_t sizeX = 1;
  std::int32_t sizeY = 1;

  AngularTable() = default;
  // Copies nx * ny values of a flat array.
  AngularTable(const float* data, std::int32_t nx, std::int32_t ny);
};

class Spectrum {
public:
  Spectrum();

  // Recomputes the source spectrum, the filter transmission, the scintillator
  // absorption, the bands, the plot curves and the detector sensitivity.
  // Throws std::invalid_argument for a set-up that cannot be computed (a source
  // outside its tables, a formula that is not a material) and std::runtime_error
  // for failures.
  void init(const World& world);
  // The same for a run that may be cancelled meanwhile: the request is
  // looked at between the steps and every few thousand filters. False once
  // cancelled; the spectrum is then incomplete and not to be used.
  bool init(const World& world, const RunControl& control);

  // Energy bands of the detected spectrum (World::components, World::componentsStrategy).
  void computeComponents(const World& world);
  // The five named curves of the spectrum plot.
  void computePlotCurves(const World& world);

  // Tab-separated text files; throw std::runtime_error when the file cannot be written.
  // A link at the file's name is followed, or replaced by the file (an output
  // of the console program, in a folder others may write into).
  void saveSpectrums(const std::string& fileName, kvr::LinkAtTarget link = kvr::LinkAtTarget::follow) const;
  void saveComponents(const std::string& fileName, kvr::LinkAtTarget link = kvr::LinkAtTarget::follow) const;

  // The getters throw std::runtime_error "Spectrum::<getter>. No spectrum set."
  // on a spectrum without energy grid.
  std::vector<float> getSourceSpectrum() const;
  std::vector<float> getFilteredSourceSpectrum() const;
  // Optical photons produced in the scintillator per m2 and per s, per sample.
  std::vector<float> getDetectedSpectrum() const;
  // Camera counts per keV of incident photon energy, per sample.
  std::vector<float> getDetetorSensitivity() const;
  float getMinEnergy() const;
  float getMaxEnergy() const;
  // Mean energies (eV) weighted by the detected, filtered or source spectrum.
  float getMeanDetectedEnergy() const;
  float getMeanFilteredEnergy() const;
  float getMeanSourceEnergy() const;

  // The tube tables' ranges of a source type (1 to 3; the others leave
  // them), as init sets them: fixed by the tables' grids, so an editor
  // bounds its fields without computing the spectrum.
  void setTubeRanges(int sourceType);

  // Range of the column parameters of the World's tabulated spectra file.
  static float getMaxGap(const World& world);
  static float getMinGap(const World& world);

  // Detector figures that init and the bands also compute inline.
  static float getLensCollectionEfficiency(const World& world);
  static float getElectronConversion(const World& world);
  static float getPixelExposureFactor(const World& world);

  // (y1 - y0) / (x1 - x0) * (x - x0) + y0 in single precision: the tube tables'
  // interpolation between grid points.
  static float interpolate(float x0, float x1, float y0, float y1, int x);

  // Width x height image of the source's angular emission per pixel.
  std::vector<float> getBeamMap(const World& world) const;

  std::vector<SpectrumComponent> components;
  std::map<std::string, std::vector<CurvePoint>> curves;
  double minVoltage = 0.0;  // V, tube table ranges (tube sources only)
  double maxVoltage = 0.0;
  double minAnodeAngle = 0.0;  // degrees
  double maxAnodeAngle = 0.0;
  double minAnodeThickness = 0.0;  // micrometres
  double maxAnodeThickness = 0.0;
  float flux = 0.f;  // sum of the source spectrum
  std::vector<float> energies;
  std::vector<float> sourceSpectrum;
  std::vector<float> filterTransmission;
  std::vector<float> scintillatorAbsorption;
  AngularTable angularTable;
  float scintillatorGain = 1.0f;  // optical photons per keV absorbed
  std::vector<float> detectorSensitivity;

private:
  // init, with a control to look at when one is given; false once cancelled.
  bool compute(const World& world, const RunControl* control);
  void initSource(const World& world);
  bool applyFilters(const World& world, const RunControl* control);
  void computeScintillatorAbsorption(const World& world);
  void computeDetectorSensitivity(const World& world);
  void warnIfNoCollectionCone(const World& world);
  // Sample 0 carries no signal only when it sits at zero energy: its
  // wavelength is infinite and no material value exists for it.
  bool isSampleUsed(std::size_t i) const;
  float meanEnergyOf(const std::vector<float>& weights) const;
};

// Float sum of the counts of the bands, in order.
float sumComponentCounts(const std::vector<SpectrumComponent>& components);

// Divides every value by the largest one (NaN values ignored); a curve whose
// largest value is not above zero is left as it is.
void normalizeByMaximum(std::vector<float>& values);

// Registers "Spectrum" for queued signals; called by every constructor, cheap after the first.
void registerSpectrumMetaType();

Q_DECLARE_METATYPE(Spectrum)
