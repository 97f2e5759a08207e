// Model files made in the test: GLB containers, a small valid triangle scene, PNG headers and
// whole PNGs, and ZIP bundles.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "src/archive/zip_writer.hpp"

namespace sorvel::domain::models::testing {

inline std::string le32(std::uint32_t v) {
  return {static_cast<char>(v & 0xff), static_cast<char>(v >> 8 & 0xff), static_cast<char>(v >> 16 & 0xff),
          static_cast<char>(v >> 24)};
}
inline std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16 & 0xff), static_cast<char>(v >> 8 & 0xff),
          static_cast<char>(v & 0xff)};
}
inline std::string le_float(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return le32(bits);
}

struct Chunk {
  std::string type;  // four bytes
  std::string data;
};

// A GLB of these chunks, each padded to a multiple of 4 (JSON with spaces, others with zeros).
inline std::string glb_of(const std::vector<Chunk>& chunks) {
  std::string body;
  for (const Chunk& c : chunks) {
    std::string data = c.data;
    while (data.size() % 4) data += c.type == "JSON" ? ' ' : '\0';
    body += le32(static_cast<std::uint32_t>(data.size())) + c.type + data;
  }
  return "glTF" + le32(2) + le32(static_cast<std::uint32_t>(12 + body.size())) + body;
}
inline const std::string kBin = std::string("BIN\0", 4);
inline std::string glb(const std::string& json, const std::string& bin) {
  return glb_of({{"JSON", json}, {kBin, bin}});
}

// A PNG of the size whose IHDR is all the header readers look at.
inline std::string png_header(std::uint32_t width, std::uint32_t height) {
  return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(width) + be32(height) +
         std::string("\x08\x02\x00\x00\x00", 5) + be32(0);
}

inline std::string png_chunk(const std::string& type, const std::string& data) {
  std::string typed = type + data;
  const auto crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
  return be32(static_cast<std::uint32_t>(data.size())) + typed + be32(crc);
}

// A whole, decodable RGB PNG of one colour.
inline std::string png_picture(std::uint32_t width, std::uint32_t height) {
  std::string raw;
  for (std::uint32_t y = 0; y < height; ++y) {
    raw += '\0';
    for (std::uint32_t x = 0; x < width; ++x) raw += std::string("\xC0\x30\x30", 3);
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
           static_cast<uLong>(raw.size()));
  packed.resize(size);
  return std::string("\x89PNG\r\n\x1a\n", 8) +
         png_chunk("IHDR", be32(width) + be32(height) + std::string("\x08\x02\x00\x00\x00", 5)) +
         png_chunk("IDAT", packed) + png_chunk("IEND", "");
}

// One triangle: three float positions (36 bytes) then three unsigned-short indices (6 bytes).
inline std::string triangle_bin() {
  std::string bin;
  for (float f : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f}) bin += le_float(f);
  bin += std::string("\x00\x00\x01\x00\x02\x00", 6);
  return bin;
}

// A valid glTF 2.0 scene of that triangle. `buffer` is the buffers entry; `extra` goes into the
// top-level object (with its leading comma).
inline std::string triangle_json(const std::string& buffer = R"({"byteLength":42})",
                                 const std::string& extra = "") {
  return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
         R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],)"
         R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},)"
         R"({"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}],)"
         R"("bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36,"target":34962},)"
         R"({"buffer":0,"byteOffset":36,"byteLength":6,"target":34963}],)"
         R"("buffers":[)" +
         buffer + "]" + extra + "}";
}

inline std::string zip_of(const std::map<std::string, std::string>& files) {
  archive::ZipWriter zip;
  for (const auto& [name, bytes] : files) (void)zip.add_deflated(name, bytes);
  return zip.finish();
}

}  // namespace sorvel::domain::models::testing
