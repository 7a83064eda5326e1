#pragma once
// Compiled-in photon tables: the Sandia photo-absorption parametrisation, the
// element index of the Livermore Rayleigh data files and the atomic shells.
// Each table exists twice with the same numbers (PhotonTablesData.inc): a host
// array and a GPU constant-memory array ("GPU_" prefix). The accessors pick the
// right one, so the physics reads them the same way on both paths.

#include <cstdint>

#include "common/core/HostDevice.h"

namespace mcs {

constexpr int kNbSandiaRows = 981;
constexpr int kNbBindingEnergies = 1540;
constexpr int kRayleighCsFloats = 213816;  // floats of "elements/Rayleigh/cs"
constexpr int kRayleighSfFloats = 28824;   // floats of "elements/Rayleigh/sf"

// Every table: element type, name, dimensions and initialiser (PhotonTablesData.inc).
#define MCS_PHOTON_TABLE_LIST(X)                                                              \
  X(uint16_t, PhotoElec_std_NbIntervals, [101], MCS_PHOTOELEC_NB_INTERVALS)                   \
  X(uint16_t, PhotoElec_std_CumulIntervals, [101], MCS_PHOTOELEC_CUMUL_INTERVALS)             \
  X(float, PhotoElec_std_ZtoAratio, [101], MCS_PHOTOELEC_Z_TO_A)                              \
  X(float, PhotoElec_std_IonizationPotentials, [101], MCS_PHOTOELEC_IONIZATION_EV)            \
  X(float, PhotoElec_std_SandiaTable, [kNbSandiaRows][5], MCS_PHOTOELEC_SANDIA_TABLE)         \
  X(uint32_t, Rayleigh_LV_CS_CumulIntervals, [101], MCS_RAYLEIGH_CS_CUMUL)                    \
  X(uint16_t, Rayleigh_LV_CS_NbIntervals, [101], MCS_RAYLEIGH_CS_NB)                          \
  X(uint16_t, Rayleigh_LV_SF_CumulIntervals, [101], MCS_RAYLEIGH_SF_CUMUL)                    \
  X(uint16_t, Rayleigh_LV_SF_NbIntervals, [101], MCS_RAYLEIGH_SF_NB)                          \
  X(uint16_t, atom_NumberOfShells, [101], MCS_ATOM_NB_SHELLS)                                 \
  X(uint16_t, atom_IndexOfShells, [101], MCS_ATOM_SHELL_INDEX)                                \
  X(float, atom_BindingEnergies, [kNbBindingEnergies], MCS_ATOM_BINDING_EV)

#define MCS_DECLARE_HOST_TABLE(type, name, dims, init) extern const type CPU_##name dims;
MCS_PHOTON_TABLE_LIST(MCS_DECLARE_HOST_TABLE)
#ifdef __CUDACC__
#define MCS_DECLARE_GPU_TABLE(type, name, dims, init) extern __constant__ type GPU_##name dims;
MCS_PHOTON_TABLE_LIST(MCS_DECLARE_GPU_TABLE)
#endif

}  // namespace mcs

// Device code reads the constant-memory copy, host code the host array.
#if defined(__CUDA_ARCH__)
#define MCS_PICK_TABLE(name) ::mcs::GPU_##name
#else
#define MCS_PICK_TABLE(name) ::mcs::CPU_##name
#endif

namespace mcs {

KVR_HD_INLINE uint16_t PhotoElec_std_NbIntervals(int Z) { return MCS_PICK_TABLE(PhotoElec_std_NbIntervals)[Z]; }
KVR_HD_INLINE uint16_t PhotoElec_std_CumulIntervals(int Z) {
  return MCS_PICK_TABLE(PhotoElec_std_CumulIntervals)[Z];
}
KVR_HD_INLINE float PhotoElec_std_ZtoAratio(int Z) { return MCS_PICK_TABLE(PhotoElec_std_ZtoAratio)[Z]; }
// First ionisation potential, eV.
KVR_HD_INLINE float PhotoElec_std_IonizationPotentials(int Z) {
  return MCS_PICK_TABLE(PhotoElec_std_IonizationPotentials)[Z];
}
// Row: interval lower edge (keV), then a1..a4 (cm2 keV^i / g).
KVR_HD_INLINE float PhotoElec_std_SandiaTable(int row, int column) {
  return MCS_PICK_TABLE(PhotoElec_std_SandiaTable)[row][column];
}
// Float index in the "cs" file of element Z's first (energy, cross section) pair.
KVR_HD_INLINE uint32_t Rayleigh_LV_CS_CumulIntervals(int Z) {
  return MCS_PICK_TABLE(Rayleigh_LV_CS_CumulIntervals)[Z];
}
KVR_HD_INLINE uint16_t Rayleigh_LV_CS_NbIntervals(int Z) { return MCS_PICK_TABLE(Rayleigh_LV_CS_NbIntervals)[Z]; }
// Float index in the "sf" file of element Z's first (momentum transfer, function) pair.
KVR_HD_INLINE uint16_t Rayleigh_LV_SF_CumulIntervals(int Z) {
  return MCS_PICK_TABLE(Rayleigh_LV_SF_CumulIntervals)[Z];
}
KVR_HD_INLINE uint16_t Rayleigh_LV_SF_NbIntervals(int Z) { return MCS_PICK_TABLE(Rayleigh_LV_SF_NbIntervals)[Z]; }
KVR_HD_INLINE uint16_t atom_NumberOfShells(int Z) { return MCS_PICK_TABLE(atom_NumberOfShells)[Z]; }
KVR_HD_INLINE uint16_t atom_IndexOfShells(int Z) { return MCS_PICK_TABLE(atom_IndexOfShells)[Z]; }
// Binding energy of shell i (eV).
KVR_HD_INLINE float atom_BindingEnergies(int i) { return MCS_PICK_TABLE(atom_BindingEnergies)[i]; }

}  // namespace mcs
