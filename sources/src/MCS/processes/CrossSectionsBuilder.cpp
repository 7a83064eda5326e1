/*
 * Tabulates the cross sections of each material, and the Rayleigh data of each element in use, on
 * one logarithmic energy grid. build fills hostTable from the material list, copy_cs_table_cpu2gpu
 * then mirrors it into deviceTable, and print dumps the host side. The builder owns the arrays of
 * both tables through raw pointers, so they are freed only by the two release methods, which the
 * destructor also calls. A rebuild leaves deviceTable as it was until the next copy.
 */
#include "MCS/processes/CrossSectionsBuilder.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "common/core/Errors.h"
#include "MCS/global/DeviceMemory.h"
#include "MCS/processes/Compton.h"
#include "MCS/processes/Photoelectric.h"
#include "MCS/processes/Rayleigh.h"
#include "MCS/processes/RayleighData.h"

namespace mcs {
namespace {

// Element rows are indexed by Z itself, so 101 rows cover Z = 0 to 100; a material's Z must not
// exceed 100.
constexpr uint32_t kNbElementRows = 101;

// The trailing parentheses zero the array, which is what makes a disabled process read as a cross
// section of 0. The caller owns the result and must free it with delete[].
float* zeros(size_t n) { return new float[n](); }

// A null flag array counts as every process disabled.
bool enabled(const GlobalSimulationParameters& params, int process) {
  return params.processFlags != nullptr && params.processFlags[process] != 0;
}

// The per-element Rayleigh rows of every element some material contains, each
// computed once.
void fillRayleighElementRows(PhotonCrossSectionTable& t, const MaterialsTable& materials, const float* cs) {
  std::vector<bool> done(kNbElementRows, false);
  for (uint32_t e = 0; e < materials.nbEntries; ++e) {
    const uint16_t Z = materials.Z[e];
    // Materials often share elements, such as oxygen, and a row depends on Z alone. Rows of
    // elements that no material contains stay zero.
    if (done[Z]) continue;
    done[Z] = true;
    for (uint32_t k = 0; k < t.nbBins; ++k) {
      // Rows lie one after another: with 100 bins, Z = 8 and k = 3 is cell 803.
      t.rayleighSF[Z * t.nbBins + k] = Rayleigh_SF_Livermore(t.rayleighSFData, t.energyGrid[k], Z);
      t.rayleighAtom[Z * t.nbBins + k] = Rayleigh_CSPA_Livermore(cs, t.energyGrid[k], Z);
    }
  }
}

}  // namespace

// Points are evenly spaced in ln(E), from minEnergy at k = 0 to maxEnergy, up to rounding, at k =
// nbBins - 1. From 0.001 to 0.1 MeV in 3 bins, the middle point is 0.001 * exp(0.5 * ln 100) =
// 0.01. It needs at least two bins and a positive minEnergy.
float energyGridPoint(uint32_t k, uint32_t nbBins, float minEnergy, float maxEnergy) {
  const float fraction = static_cast<float>(k) / static_cast<float>(nbBins - 1);
  return minEnergy * std::exp(fraction * std::log(maxEnergy / minEnergy));
}

CrossSectionsBuilder::~CrossSectionsBuilder() {
  // Host arrays go first, so a failing device release cannot keep them from being freed.
  releaseHost();
  try {
    releaseDevice();
  } catch (const std::exception&) {
    // HandleError has logged the failed cudaFree; a destructor must not throw.
  }
}

// Rayleigh files are read before the old table is released, so an exception while loading leaves
// the previous hostTable intact. With Rayleigh disabled no file is touched.
void CrossSectionsBuilder::build(const MaterialsTable& materials, const GlobalSimulationParameters& params,
                                 const std::string& dataFolder) {
  const bool rayleigh = enabled(params, PROCESS_RAYLEIGH);
  std::unique_ptr<float[]> cs, sf;
  if (rayleigh) {
    checkRayleighFiles(dataFolder);
    cs = loadRayleighCrossSections(dataFolder);
    sf = loadRayleighScatteringFunctions(dataFolder);
  }
  releaseHost();
  PhotonCrossSectionTable& t = hostTable;
  const uint32_t n = params.nbBins;
  // Widened before multiplying, so the product is not cut to 32 bits.
  const size_t cells = static_cast<size_t>(materials.nbMaterials) * n;
  t.nbBins = n;
  t.nbMaterials = materials.nbMaterials;
  t.minEnergy = params.minEnergy;
  t.maxEnergy = params.maxEnergy;
  t.energyGrid = zeros(n);
  for (uint32_t k = 0; k < n; ++k) t.energyGrid[k] = energyGridPoint(k, n, params.minEnergy, params.maxEnergy);
  t.compton = zeros(cells);
  t.photoelectric = zeros(cells);
  t.rayleigh = zeros(cells);
  t.rayleighSF = zeros(kNbElementRows * n);
  t.rayleighAtom = zeros(kNbElementRows * n);
  // Ownership passes to the table, whose releaseHost deletes it. The cross section data in cs is
  // needed only during the build and is freed on return.
  t.rayleighSFData = sf.release();  // null when Rayleigh is disabled

  // Each material has a row of n bins, so with 100 bins material 1 starts at cell 100. Cells of a
  // disabled process keep the zero they were allocated with.
  for (uint32_t m = 0; m < materials.nbMaterials; ++m)
    for (uint32_t k = 0; k < n; ++k) {
      const float E = t.energyGrid[k];
      if (enabled(params, PROCESS_COMPTON)) t.compton[m * n + k] = Compton_CS_standard(materials, m, E);
      if (enabled(params, PROCESS_PHOTOELECTRIC)) t.photoelectric[m * n + k] = Photoelec_CS_standard(materials, m, E);
      if (rayleigh) t.rayleigh[m * n + k] = Rayleigh_CS_Livermore(materials, cs.get(), m, E);
    }
  if (rayleigh) fillRayleighElementRows(t, materials, cs.get());
}

// Needs a filled hostTable: a table without bins throws before anything is uploaded. The scalar
// fields are copied directly, the arrays through the upload macro.
void CrossSectionsBuilder::copy_cs_table_cpu2gpu() {
  const PhotonCrossSectionTable& h = hostTable;
  if (h.nbBins == 0) KVR_THROW(std::runtime_error, "Copy CS table to gpu, table size is set to zero?!");
  const size_t n = h.nbBins;
  const size_t cells = n * h.nbMaterials;
  PhotonCrossSectionTable& d = deviceTable;
  d.minEnergy = h.minEnergy;
  d.maxEnergy = h.maxEnergy;
  d.nbBins = h.nbBins;
  d.nbMaterials = h.nbMaterials;
  MCS_DEVICE_UPLOAD(d.energyGrid, h.energyGrid, n);
  MCS_DEVICE_UPLOAD(d.compton, h.compton, cells);
  MCS_DEVICE_UPLOAD(d.photoelectric, h.photoelectric, cells);
  MCS_DEVICE_UPLOAD(d.rayleigh, h.rayleigh, cells);
  MCS_DEVICE_UPLOAD(d.rayleighSF, h.rayleighSF, n * kNbElementRows);
  MCS_DEVICE_UPLOAD(d.rayleighAtom, h.rayleighAtom, n * kNbElementRows);
  // This array has a fixed length, independent of the grid and the materials, and exists only if
  // Rayleigh was enabled in build.
  if (h.rayleighSFData != nullptr) MCS_DEVICE_UPLOAD(d.rayleighSFData, h.rayleighSFData, kRayleighSfFloats);
}

// Can be called repeatedly: the loop works on copies of the pointers, so it is the reset at the
// end that stops the next call from deleting the same arrays again.
void CrossSectionsBuilder::releaseHost() {
  PhotonCrossSectionTable& t = hostTable;
  for (float* array : {t.energyGrid, t.compton, t.photoelectric, t.rayleigh, t.rayleighSF, t.rayleighAtom,
                       t.rayleighSFData})
    delete[] array;
  t = PhotonCrossSectionTable();
}

// Same pattern as releaseHost, for device memory; the reset likewise drops the freed pointers.
void CrossSectionsBuilder::releaseDevice() {
  PhotonCrossSectionTable& t = deviceTable;
  for (float* array : {t.energyGrid, t.compton, t.photoelectric, t.rayleigh, t.rayleighSF, t.rayleighAtom,
                       t.rayleighSFData})
    MCS_DEVICE_FREE(array);
  t = PhotonCrossSectionTable();
}

namespace {

// Works for any table laid out as one row of nbBins values per material, so the three processes
// share it.
void printMaterialBlocks(const PhotonCrossSectionTable& t, const float* table) {
  for (uint32_t m = 0; m < t.nbMaterials; ++m) {
    std::printf("## Material %i\n", static_cast<int>(m));
    for (uint32_t k = 0; k < t.nbBins; ++k) std::printf("E %e CS %e\n", t.energyGrid[k], table[m * t.nbBins + k]);
    std::printf("\n");
  }
  std::printf("\n");
}

}  // namespace

// Reads the host table alone, so no upload is needed first. The last section lists all 101 element
// rows, including the zero rows of unused elements.
void CrossSectionsBuilder::print() const {
  const PhotonCrossSectionTable& t = hostTable;
  std::printf("::::::::::::::::::::::::::::::::::::::::::::\n");
  std::printf("::::::::::::::::: Gamma ::::::::::::::::::::\n");
  std::printf("::::::::::::::::::::::::::::::::::::::::::::\n\n");
  std::printf("==== Compton Standard CS ====\n\n");
  printMaterialBlocks(t, t.compton);
  std::printf("==== Photoelectric Standard CS ====\n");
  printMaterialBlocks(t, t.photoelectric);
  std::printf("==== Rayleigh Livermore CS ====\n");
  printMaterialBlocks(t, t.rayleigh);
  std::printf("==== Rayleigh Livermore SF ====\n");
  for (uint32_t Z = 0; Z < kNbElementRows; ++Z) {
    std::printf("## Z %i\n", static_cast<int>(Z));
    for (uint32_t k = 0; k < t.nbBins; ++k)
      std::printf("E %e SF %e CS %e\n", t.energyGrid[k], t.rayleighSF[Z * t.nbBins + k],
                  t.rayleighAtom[Z * t.nbBins + k]);
    std::printf("\n");
  }
  std::printf("\n");
}

}  // namespace mcs
