#pragma once
// Binning of one detected photon into the flat panel's direct or scatter image,
// host and device: pixel by position across the panel, weight by the energy
// response times the energy. On the device the add is atomic (photons of one
// batch are binned concurrently and several may hit one pixel); the host
// records the hits of each block of photons and adds them band by band of
// panel rows, in photon order (PanelTally.h).

#include <math.h>

#include "common/core/HostDevice.h"
#include "MCS/global/Particle.h"

namespace mcs {

// What the binning needs of the detector, passed by value to the kernel.
struct FlatPanelGeometry {
  int nx = 0;
  int ny = 0;
  float pixelX = 1.0f;  // metres
  float pixelY = 1.0f;
  float offsetX = 0.0f;  // panel centre, metres
  float offsetY = 0.0f;
  const float* response = nullptr;
  int nResponse = 0;
  float responseMin = 0.0f;  // eV
  float responseMax = 0.0f;
};

KVR_HD_INLINE void atomicAddFloat(float* address, float value) {
#ifdef __CUDA_ARCH__
  atomicAdd(address, value);
#else
#pragma omp atomic
  *address += value;
#endif
}

// Pixel column of position x: the differences and products in single
// precision, the sum, division and floor in double.
KVR_HD_INLINE double panelIndex(float x, float offset, int n, float pixel) {
  const float fromCentre = x - offset;
  const float halfWidth = (static_cast<float>(n) * pixel) * 0.5f;
  return floor((static_cast<double>(fromCentre) + static_cast<double>(halfWidth)) / static_cast<double>(pixel));
}

// Where a detected photon lands: pixel index, response x energy, and whether
// it never scattered (direct image) or did (scatter image).
struct PanelHit {
  int pixel = 0;
  float value = 0.0f;
  bool direct = true;
};

// False for photons not detected, outside the panel or outside the response range.
KVR_HD_INLINE bool flatPanelHit(const Particle& photon, const FlatPanelGeometry& g, PanelHit& hit) {
  if (photon.status != PHOTON_DETECTED) return false;
  const double ix = panelIndex(photon.position.x, g.offsetX, g.nx, g.pixelX);
  const double iy = panelIndex(photon.position.y, g.offsetY, g.ny, g.pixelY);
  if (!(ix >= 0.0 && iy >= 0.0 && ix < g.nx && iy < g.ny)) return false;
  const float k = floorf((photon.energy * 1e6f - g.responseMin) * static_cast<float>(g.nResponse) /
                         (g.responseMax - g.responseMin));
  if (!(k >= 0.0f && k < static_cast<float>(g.nResponse))) return false;
  hit.value = g.response[static_cast<int>(k)] * photon.energy;
  hit.pixel = static_cast<int>(iy) * g.nx + static_cast<int>(ix);
  hit.direct = photon.scatterCount == 0;
  return true;
}

// The device kernel's binning: photons of one launch add to shared images.
KVR_HD_INLINE void flatPanelParticleAdd(const Particle& photon, float* direct, float* scatter,
                                        const FlatPanelGeometry& g) {
  PanelHit hit;
  if (flatPanelHit(photon, g, hit)) atomicAddFloat(hit.direct ? &direct[hit.pixel] : &scatter[hit.pixel], hit.value);
}

// Bins n device photons, one thread each, blocks of 512 (CUDA builds; in the .cu).
void launch_flatPanelParticleAdd(const Particle* particles, uint32_t n, float* direct, float* scatter,
                                 const FlatPanelGeometry& geometry);

}  // namespace mcs
