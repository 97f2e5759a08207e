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

namespace sorvel::test_support {

// A white PNG of any size, one bit a pixel: a picture of 30,000 × 30,000 pixels packs into a few
// hundred kilobytes but is gigabytes once decoded.
inline std::string white_png(std::uint32_t width, std::uint32_t height) {
  auto be32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  auto chunk = [&](const std::string& type, const std::string& data) {
    const std::string body = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    return be32(static_cast<std::uint32_t>(data.size())) + body + be32(static_cast<std::uint32_t>(crc));
  };
  std::string row(1 + (std::size_t{width} + 7) / 8, '\xFF');
  row[0] = '\0';  // no filter
  z_stream z{};
  deflateInit(&z, Z_BEST_COMPRESSION);
  std::string packed;
  char buffer[65536];
  for (std::uint32_t y = 0; y <= height; ++y) {
    const bool last = y == height;
    z.next_in = reinterpret_cast<Bytef*>(last ? nullptr : row.data());
    z.avail_in = last ? 0 : static_cast<uInt>(row.size());
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      packed.append(buffer, sizeof buffer - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  const std::string header = be32(width) + be32(height) + std::string("\x01\0\0\0\0", 5);  // 1-bit grey
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) +
         chunk("IEND", "");
}

}  // namespace sorvel::test_support
