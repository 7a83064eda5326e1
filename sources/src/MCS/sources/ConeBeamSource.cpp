/*
 * Keeps an X-ray source's spectrum and fills photons with primaries on the host or on a CUDA
 * device. set_energySpectrum turns fluxes into the cumulative table from which energies are drawn;
 * position, orientation and aperture are read again at each generation. The device copy is
 * uploaded when a GPU generation finds none and is released when the spectrum changes. Nothing
 * here locks, so the setters must not run while photons are being generated.
 */
#include "MCS/sources/ConeBeamSource.h"

#include <cmath>
#include <stdexcept>

#include <glm/gtc/matrix_transform.hpp>

#include "common/core/Errors.h"
#include "MCS/global/DeviceMemory.h"
#include "MCS/global/ParticleBuilder.h"

namespace mcs {

ConeBeamSource::ConeBeamSource() {
  // One 60 keV line until a spectrum is set.
  energies = new float[1]{0.06f};
  cdf = new float[1]{1.0f};
  size = 1;
}

ConeBeamSource::~ConeBeamSource() {
  delete[] energies;
  delete[] cdf;
  try {
    releaseDeviceSpectrum();
  } catch (const std::exception&) {
    // HandleError has logged the failed cudaFree; a destructor must not throw.
  }
}

void ConeBeamSource::set_energySpectrum(std::vector<float> energiesEv, std::vector<float> fluxes) {
  if (energiesEv.empty()) throw std::runtime_error("ERROR in set_energySpectrum. Spectrum has size 0.");
  // Both checks come before any allocation or change of a member, which is how a refused spectrum
  // leaves the old one in place.
  if (energiesEv.size() != fluxes.size())
    throw std::runtime_error("ERROR in set_energySpectrum. Energies and fluxes vectors have diffrent sizes.");
  const std::size_t n = energiesEv.size();
  float* newEnergies = new float[n];
  float* newCdf = new float[n];
  double total = 0.0;
  std::vector<double> running(n);
  for (std::size_t i = 0; i < n; ++i) {
    newEnergies[i] = energiesEv[i] * 1e-6f;
    total += fluxes[i];
    running[i] = static_cast<float>(total);
  }
  // Fluxes {1, 3} give {0.25, 1}. The running sums were rounded to float but total was not, so the
  // last entry can land just below 1; the sampling must cope with a draw above it.
  for (std::size_t i = 0; i < n; ++i) newCdf[i] = static_cast<float>(running[i] / total);
  delete[] energies;
  delete[] cdf;
  energies = newEnergies;
  cdf = newCdf;
  size = static_cast<uint32_t>(n);
  releaseDeviceSpectrum();  // the next GPU generation uploads the new one
}

glm::mat3 ConeBeamSource::get_rotation() const {
  const glm::mat4 identity(1.0f);
  const glm::mat4 r = glm::rotate(identity, orientation.x, glm::vec3(1, 0, 0)) *
                      glm::rotate(identity, orientation.y, glm::vec3(0, 1, 0)) *
                      glm::rotate(identity, orientation.z, glm::vec3(0, 0, 1));
  return glm::mat3(r);
}

// The subtraction is done in double because a float cosine loses narrow cones: a half-angle of
// 1e-4 gives 5e-9, below the float spacing near 1.
float ConeBeamSource::oneMinusCosAperture() const { return static_cast<float>(1.0 - std::cos(aperture)); }

void ConeBeamSource::gpu_generate_primaries(std::shared_ptr<ParticleBuilder> store, unsigned threadsPerBlock) {
  if (size == 0) KVR_THROW(std::runtime_error, "ERROR in gpu_generate_primaries. No spectrum set.");
#ifdef KVR_HAVE_CUDA
  if (deviceSpectrum.energies == nullptr || deviceSpectrum.cdf == nullptr) {
    MCS_DEVICE_UPLOAD(deviceSpectrum.energies, energies, size);
    MCS_DEVICE_UPLOAD(deviceSpectrum.cdf, cdf, size);
  }
  deviceSpectrum.size = size;
  launch_cone_beam_source_primary_generator(store->deviceParticles, store->deviceStates, store->nbParticles,
                                            position, get_rotation(), oneMinusCosAperture(), deviceSpectrum,
                                            threadsPerBlock);
#else
  (void)store;
  (void)threadsPerBlock;
  kvr::throwNoCuda("ConeBeamSource::gpu_generate_primaries", __FILE__, __LINE__);
#endif
}

void ConeBeamSource::cpu_generate_primaries(Particle* particles, KissState* states, uint32_t begin,
                                            uint32_t end) const {
  if (size == 0) throw std::runtime_error("ERROR in gpu_generate_primaries. No spectrum set.");
  const glm::mat3 rotation = get_rotation();
  const float cone = oneMinusCosAperture();
  // Borrows the host arrays without copying them; set_energySpectrum deletes them, so it must not
  // overlap with this loop.
  const Spectrum spectrum{energies, cdf, size};
  // Photon i touches only its own particle and state, so disjoint ranges can run at the same time.
  // An empty range does nothing.
  for (uint32_t i = begin; i < end; ++i)
    cone_beam_source_primary_generator(particles[i], states[i], position, rotation, cone, spectrum, 0);
}

void ConeBeamSource::releaseDeviceSpectrum() {
  MCS_DEVICE_FREE(deviceSpectrum.energies);
  MCS_DEVICE_FREE(deviceSpectrum.cdf);
  // Dropping the old pointers makes the next GPU generation upload again and keeps the destructor
  // from freeing them twice.
  deviceSpectrum = Spectrum();
}

}  // namespace mcs
