// The hash the caches of short texts (words, mostly) find their slots by: eight bytes a step,
// for a byte at a time was most of a look-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace sorvel::fonts {

// `seed` names what the text is measured or shaped with.
inline std::size_t short_text_hash(std::uint32_t seed, std::string_view text) {
  constexpr std::uint64_t k = 0x9E3779B97F4A7C15;
  std::uint64_t hash = std::uint32_t{seed + 1} * k ^ text.size();
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    hash = (hash ^ word) * k;
    hash ^= hash >> 32;
  }
  if (i < text.size()) {
    std::uint64_t word = 0;
    for (std::size_t j = i; j < text.size(); ++j)
      word |= std::uint64_t{static_cast<unsigned char>(text[j])} << (8 * (j - i));
    hash = (hash ^ word) * k;
    hash ^= hash >> 32;  // the tail's high bits reach the index too
  }
  return static_cast<std::size_t>(hash ^ (hash >> 29));
}

}  // namespace sorvel::fonts
