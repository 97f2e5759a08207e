// SipHash with 128-bit and 64-bit output. The asset table's perfect-hash maps use the 1-3 variant;
// the round counts are parameters so the 2-4 reference vectors can check the core.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sorvel::appconfig {

struct Hash128 {
  std::uint64_t h1 = 0;
  std::uint64_t h2 = 0;
};

Hash128 siphash128(int c_rounds, int d_rounds, std::uint64_t k0, std::uint64_t k1, const void* data,
                   std::size_t size);

inline Hash128 siphash13_128(std::uint64_t k0, std::uint64_t k1, std::string_view bytes) {
  return siphash128(1, 3, k0, k1, bytes.data(), bytes.size());
}

// The 64-bit output form, with the same round parameters.
std::uint64_t siphash64(int c_rounds, int d_rounds, std::uint64_t k0, std::uint64_t k1, const void* data,
                        std::size_t size);

}  // namespace sorvel::appconfig
