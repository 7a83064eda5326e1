#pragma once
// The photons of one batch and their random states, on the host and (GPU path)
// in device memory. States are seeded once, here, and then carry on from batch
// to batch: photon i of every batch continues the sequence of state i.

#include <cstdint>

#include "common/core/KissState.h"
#include "MCS/global/Particle.h"

namespace mcs {

class ParticleBuilder {
public:
  // One MT19937 draw r per state, in order: state i = (r|1, r|2, r|4, r|8, carry 0).
  // Equal seeds and sizes give equal states on either path.
  ParticleBuilder(uint32_t nbParticles, int32_t seed, bool useGPU);
  ~ParticleBuilder();
  ParticleBuilder(const ParticleBuilder&) = delete;
  ParticleBuilder& operator=(const ParticleBuilder&) = delete;

  void copyParticlesToDevice();
  void copyParticlesToHost();

  Particle* particles = nullptr;        // host
  Particle* deviceParticles = nullptr;  // null on the CPU path
  KissState* states = nullptr;          // host
  KissState* deviceStates = nullptr;    // null on the CPU path
  uint32_t nbParticles = 0;
  int32_t seed = 0;

private:
  void release();
};

}  // namespace mcs
