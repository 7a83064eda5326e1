/*
 * Each call makes its own device and generator, sharing nothing.
 */
#include "RandnKiss.h"

#include <random>

RandnKiss RandnKiss::createRandom() {
  std::random_device device;
  std::mt19937 generator(device());
  return RandnKiss::fromSeed(static_cast<uint32_t>(generator()));
}
