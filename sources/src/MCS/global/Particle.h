#pragma once
// One photon of a batch: the element type of the particle arrays shared by the
// host loops and the kernels, so its layout must not depend on the compiler.

#include <cstdint>

#include <glm/vec3.hpp>

namespace mcs {

// Photon codes, the same throughout the engine.
enum PhotonStatus : uint8_t { PHOTON_IN_FLIGHT = 2, PHOTON_DEAD = 3, PHOTON_DETECTED = 4 };
enum PhotonProcess : uint8_t {
  PROCESS_COMPTON = 0,
  PROCESS_PHOTOELECTRIC = 1,
  PROCESS_RAYLEIGH = 2,
  PROCESS_BOUNDARY = 3  // a boundary crossing inside a navigator step
};

struct Particle {
  float energy;               // MeV
  glm::vec3 direction;        // unit vector
  glm::vec3 position;         // metres
  uint8_t scatterCount;       // Compton and Rayleigh events so far
  int16_t currentObject;      // -1 after leaving the world
  uint8_t status;             // PhotonStatus
  int16_t lastObject = -1;    // object whose surface was just crossed
  int32_t lastSurface = -1;   // box face (1..6) or triangle index of that crossing
};

}  // namespace mcs
