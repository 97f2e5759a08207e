/*
 * Computes a keyed hash by mixing the message into four 64-bit words. Both public functions run
 * the same compression over the message, then apply their own finishing constant and d_rounds more
 * rounds. The 128-bit form finishes twice, once per half.
 */
#include "src/appconfig/siphash.hpp"

#include <cstring>

namespace sorvel::appconfig {
namespace {

// b must stay within 1 to 63, since shifting by 64 is undefined.
inline std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct State {
  std::uint64_t v0, v1, v2, v3;
  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
};

// Assembles bytes from the highest down, so host byte order and alignment don't matter: 01 02
// followed by zeros gives 0x0201.
inline std::uint64_t load_le64(const unsigned char* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The rounds over the message; the 128-bit variant tweaks v1 first.
State compress(int c_rounds, std::uint64_t k0, std::uint64_t k1, const void* data, std::size_t size,
               bool wide) {
  const auto* in = static_cast<const unsigned char*>(data);
  State s{0x736f6d6570736575ULL ^ k0, 0x646f72616e646f6dULL ^ k1, 0x6c7967656e657261ULL ^ k0,
          0x7465646279746573ULL ^ k1};
  if (wide) s.v1 ^= 0xee;
  const std::size_t whole = size - size % 8;
  for (std::size_t i = 0; i < whole; i += 8) {
    const std::uint64_t m = load_le64(in + i);
    s.v3 ^= m;
    for (int r = 0; r < c_rounds; ++r) s.round();
    s.v0 ^= m;
  }
  // The top byte holds the size modulo 256, the rest up to seven leftover bytes. With size 13,
  // that is 0x0d above bytes 8 to 12. This block is mixed in even for empty input.
  std::uint64_t last = static_cast<std::uint64_t>(size & 0xff) << 56;
  for (std::size_t i = 0; i < size % 8; ++i) last |= static_cast<std::uint64_t>(in[whole + i]) << (8 * i);
  s.v3 ^= last;
  for (int r = 0; r < c_rounds; ++r) s.round();
  s.v0 ^= last;
  return s;
}

}  // namespace

Hash128 siphash128(int c_rounds, int d_rounds, std::uint64_t k0, std::uint64_t k1, const void* data,
                   std::size_t size) {
  State s = compress(c_rounds, k0, k1, data, size, true);
  s.v2 ^= 0xee;
  for (int r = 0; r < d_rounds; ++r) s.round();
  Hash128 out;
  out.h1 = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
  // Continues from the state that produced h1, so h1 must be taken first.
  s.v1 ^= 0xdd;
  for (int r = 0; r < d_rounds; ++r) s.round();
  out.h2 = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
  return out;
}

std::uint64_t siphash64(int c_rounds, int d_rounds, std::uint64_t k0, std::uint64_t k1, const void* data,
                        std::size_t size) {
  State s = compress(c_rounds, k0, k1, data, size, false);
  s.v2 ^= 0xff;
  for (int r = 0; r < d_rounds; ++r) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace sorvel::appconfig
