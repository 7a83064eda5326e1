#pragma once
// Internal to the mesh library: how its hashes fold one value into a seed.

#include <cstdint>

inline std::uint64_t foldIntoHash(std::uint64_t seed, std::uint64_t value) {
  return seed ^ (value + 0x9e3779b9ull + (seed << 6) + (seed >> 2));
}
