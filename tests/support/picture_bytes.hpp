// Picture files written byte by byte, for tests of the decoders on shapes no encoder here makes.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>

namespace sorvel::test_support {

// A PNG of one grey pixel of 16 bits at `level`, with no gamma or colour-space chunk.
inline std::string sixteen_bit_grey_png(std::uint16_t level) {
  auto chunk = [](const std::string& type, const std::string& data) {
    std::string out;
    const std::uint32_t size = static_cast<std::uint32_t>(data.size());
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((size >> shift) & 0xFF);
    const std::string body = type + data;
    out += body;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((crc >> shift) & 0xFF);
    return out;
  };
  const std::string header{"\0\0\0\1\0\0\0\1\x10\0\0\0\0", 13};  // 1 x 1, 16 bits, grey
  const std::string row{'\0', static_cast<char>(level >> 8), static_cast<char>(level & 0xFF)};
  std::string packed(compressBound(row.size()), '\0');
  uLongf packed_size = packed.size();
  compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(row.data()),
           row.size());
  packed.resize(packed_size);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) +
         chunk("IEND", "");
}

}  // namespace sorvel::test_support
