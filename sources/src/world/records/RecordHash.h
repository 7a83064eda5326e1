#pragma once
// 64-bit FNV-1a hashes of record members, chained with Boost's hash-combine
// step. Byte order is fixed (little-endian IEEE-754 for floating values) so a
// hash never depends on the machine; -0.0 hashes as +0.0 because the records
// compare them equal.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace recordhash {

constexpr std::uint64_t kOffsetBasis = 14695981039346656037ULL;
constexpr std::uint64_t kPrime = 1099511628211ULL;

inline std::uint64_t fnv1a(const unsigned char* bytes, std::size_t count) {
  std::uint64_t h = kOffsetBasis;
  for (std::size_t i = 0; i < count; ++i) h = (h ^ bytes[i]) * kPrime;
  return h;
}

inline std::uint64_t ofString(const std::string& text) {
  return fnv1a(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// The low `count` bytes of `bits`, least significant first.
inline std::uint64_t ofLittleEndian(std::uint64_t bits, std::size_t count) {
  unsigned char bytes[8];
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
  return fnv1a(bytes, count);
}

inline std::uint64_t ofDouble(double value) {
  if (value == 0.0) value = 0.0;
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return ofLittleEndian(bits, 8);
}

inline std::uint64_t ofFloat(float value) {
  if (value == 0.0f) value = 0.0f;
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return ofLittleEndian(bits, 4);
}

inline std::uint64_t ofInt32(std::int32_t value) { return ofLittleEndian(static_cast<std::uint32_t>(value), 4); }

inline std::uint64_t ofBool(bool value) { return ofLittleEndian(value ? 1u : 0u, 1); }

inline std::uint64_t combine(std::uint64_t h, std::uint64_t v) {
  return h ^ (v + 2654435769ULL + (h << 6) + (h >> 2));
}

}  // namespace recordhash
