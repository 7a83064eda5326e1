/*
 * Owns the photon array and the generator states of one batch, on the host and, for GPU runs, on
 * the device as well. The constructor seeds the states and uploads them, but device particles are
 * only allocated, so they hold nothing until copied or written there.
 */
#include "MCS/global/ParticleBuilder.h"

#include <random>
#include <stdexcept>

#include "MCS/global/DeviceMemory.h"

namespace mcs {

ParticleBuilder::ParticleBuilder(uint32_t nbParticles_, int32_t seed_, bool useGPU)
    : nbParticles(nbParticles_), seed(seed_) {
  particles = new Particle[nbParticles];
  states = new KissState[nbParticles];
  // A negative seed wraps modulo 2^32: -7 becomes 4294967289.
  std::mt19937 generator(static_cast<std::mt19937::result_type>(seed));
  for (uint32_t i = 0; i < nbParticles; ++i) states[i] = kissStateFromSeed(static_cast<uint32_t>(generator()));
  if (!useGPU) return;
  // No destructor runs for an object whose constructor throws, so the arrays are released here
  // before rethrowing.
  try {
    deviceParticles = MCS_DEVICE_ALLOC(Particle, nbParticles);
    MCS_DEVICE_UPLOAD(deviceStates, states, nbParticles);
  } catch (...) {
    release();
    throw;
  }
}

ParticleBuilder::~ParticleBuilder() {
  try {
    release();
  } catch (const std::exception&) {
    // HandleError has logged the failed cudaFree; a destructor must not throw.
  }
}

void ParticleBuilder::release() {
  delete[] particles;
  delete[] states;
  particles = nullptr;
  states = nullptr;
  // A CPU-path store never reaches CUDA: both device pointers are null.
  if (deviceParticles != nullptr) MCS_DEVICE_FREE(deviceParticles);
  if (deviceStates != nullptr) MCS_DEVICE_FREE(deviceStates);
  deviceParticles = nullptr;
  deviceStates = nullptr;
}

// Both copies need a store built for the GPU and overwrite the whole target array.
void ParticleBuilder::copyParticlesToDevice() {
  kvr::copyToDevice(deviceParticles, particles, sizeof(Particle) * nbParticles, __FILE__, __LINE__);
}

void ParticleBuilder::copyParticlesToHost() {
  kvr::copyToHost(particles, deviceParticles, sizeof(Particle) * nbParticles, __FILE__, __LINE__);
}

}  // namespace mcs
