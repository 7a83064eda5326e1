#pragma once
// Point X-ray source of the Monte Carlo engine: photons from one point,
// isotropic inside a cone around an axis set by three rotation angles, energies
// drawn from a tabulated spectrum. Every batch starts by overwriting all photons
// of the particle store with fresh primaries.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

#include "MCS/sources/PrimaryGenerator.h"

namespace mcs {

class ParticleBuilder;

class ConeBeamSource {
public:
  using Spectrum = ConeBeamSpectrum;

  ConeBeamSource();
  ~ConeBeamSource();
  ConeBeamSource(const ConeBeamSource&) = delete;
  ConeBeamSource& operator=(const ConeBeamSource&) = delete;

  void set_position(float x, float y, float z) { position = glm::vec3(x, y, z); }
  void set_orientation(float ax, float ay, float az) { orientation = glm::vec3(ax, ay, az); }
  void set_aperture(double halfAngle) { aperture = halfAngle; }
  void set_option(int value) { option = value; }
  void set_name(std::string value) { name = std::move(value); }

  // energies in eV, fluxes in any unit; throws std::runtime_error for an empty
  // spectrum or vectors of different sizes (the previous spectrum stays).
  void set_energySpectrum(std::vector<float> energies, std::vector<float> fluxes);

  // Rx(orientation.x) * Ry(orientation.y) * Rz(orientation.z); the cone axis is
  // the local +x axis, so (0, -pi/2, 0) points it along +z.
  glm::mat3 get_rotation() const;

  // Overwrite every photon (start object 0, the world box) with a primary.
  void gpu_generate_primaries(std::shared_ptr<ParticleBuilder> store, unsigned threadsPerBlock);
  // The same for host photons begin .. end - 1 only, so that a batch can be
  // generated in blocks on any thread; each photon draws from its own state,
  // so the blocks' order changes no photon.
  void cpu_generate_primaries(Particle* particles, KissState* states, uint32_t begin, uint32_t end) const;

  glm::vec3 position{0.0f};
  glm::vec3 orientation{0.0f};
  double aperture = 0.0;  // cone half-angle, radians
  int32_t option = 0;     // not read by the generation
  std::string name = "Source01";
  float* energies = nullptr;  // MeV
  float* cdf = nullptr;
  uint32_t size = 0;
  Spectrum deviceSpectrum;

private:
  float oneMinusCosAperture() const;
  void releaseDeviceSpectrum();
};

}  // namespace mcs
