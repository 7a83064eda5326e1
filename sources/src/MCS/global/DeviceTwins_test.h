#pragma once
// One evaluation of the shared per-photon functions, run by a test kernel on the
// device and by the test on the host: the twins must agree.

#include <vector>

#include "common/core/KissState.h"
#include "MCS/geometry/RayTests.h"
#include "MCS/global/Kiss.h"
#include "MCS/global/NumericTools.h"
#include "MCS/processes/Compton.h"
#include "MCS/processes/Photoelectric.h"
#include "MCS/processes/Rayleigh.h"

namespace mcs::test {

struct TwinInput {
  KissState state;
  glm::vec3 origin;
  glm::vec3 direction;
};

struct TwinOutput {
  float draws[4];
  float triangleDistance;
  float boxDistance;
  int boxFace;
  glm::vec3 rotated;
  float loglog;
  float comptonPerAtom;
  float photoPerAtom;  // reads the Sandia tables from constant memory on the device
  Particle scattered;  // one Compton event
  float materialCompton;
  float materialPhoto;
  float tableRayleigh;
  Particle coherent;  // one Rayleigh event
};

// Material cross sections, a table look-up and a Rayleigh event in one of the
// materials of the table (built for those materials).
KVR_HD_INLINE void twinMaterialPart(TwinOutput& out, KissState& state, float energy, const MaterialsTable& materials,
                                    const PhotonCrossSectionTable& table) {
  const uint16_t m = out.draws[3] < 0.5f ? 0 : materials.nbMaterials - 1;
  out.materialCompton = Compton_CS_standard(materials, m, energy);
  out.materialPhoto = Photoelec_CS_standard(materials, m, energy);
  int bin = binary_search(energy, table.energyGrid, static_cast<int>(table.nbBins), 0);
  bin = bin < 1 ? 1 : (bin > static_cast<int>(table.nbBins) - 1 ? static_cast<int>(table.nbBins) - 1 : bin);
  out.tableRayleigh = get_CS_from_table(table.energyGrid, table.rayleigh, energy, bin, m, table.nbBins);
  out.coherent = out.scattered;
  out.coherent.energy = energy;
  RayleighUpdateParticle_Livermore(out.coherent, state, materials, table, bin, m);
}

KVR_HD_INLINE TwinOutput twinCompute(TwinInput in, const MaterialsTable& materials,
                                     const PhotonCrossSectionTable& table) {
  TwinOutput out;
  for (float& d : out.draws) d = kiss_uniform(in.state);
  out.triangleDistance = ray_triangle_distance(in.origin, in.direction, glm::vec3(-1, -1, 0), glm::vec3(1, -1, 0),
                                               glm::vec3(0, 1, 0));
  out.boxDistance = kNoHit;
  out.boxFace = -1;
  ray_box_distance(in.origin, in.direction, glm::vec3(-0.5f), glm::vec3(0.5f), -1, kNoHit, out.boxDistance,
                   out.boxFace);
  out.rotated = rotateUz(glm::vec3(0.6f, 0.0f, 0.8f), in.direction);
  out.loglog = loglog_interpolation(out.draws[0] + 1.0f, 1.0f, 3.0f, 2.0f, 0.5f);
  const float energy = 0.005f + 0.2f * out.draws[1];
  const uint16_t Z = static_cast<uint16_t>(1 + out.draws[2] * 99.0f);
  out.comptonPerAtom = Compton_CSPA_standard(energy, Z);
  out.photoPerAtom = Photoelec_CSPA_standard(energy, Z);
  out.scattered.energy = energy;
  out.scattered.direction = in.direction;
  out.scattered.status = PHOTON_IN_FLIGHT;
  GlobalSimulationParameters params;
  ComptonUpdateParticle(out.scattered, in.state, params);
  twinMaterialPart(out, in.state, energy, materials, table);
  return out;
}

// Runs twinCompute for every input in a kernel (CUDA builds only), with a device
// copy of the host materials and a device cross-section table.
std::vector<TwinOutput> runTwinsOnDevice(const std::vector<TwinInput>& inputs, const MaterialsTable& hostMaterials,
                                         const PhotonCrossSectionTable& deviceTable);

}  // namespace mcs::test
