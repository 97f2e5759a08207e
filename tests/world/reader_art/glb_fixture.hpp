// A small self-contained GLB for the model tests: one red cube (positions, normals, indices) with
// a metallic-roughness material, written by hand so that no model file need be kept.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace sorvel::testing {

// The vertices and indices are gathered first, packed into one binary block, then described by
// JSON whose offsets and counts are read from the packed data. Six faces of four corners give 24
// vertices and 72 indices, so the block is 288 + 288 + 144 = 720 bytes.
inline std::string cube_glb() {
  std::vector<float> positions, normals;
  std::vector<std::uint16_t> indices;
  const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (int f = 0; f < 6; ++f) {
    // Two axes across the face, chosen so the corners wind counter-clockwise seen from outside.
    const int a = f < 2 ? 1 : 0, b = f < 2 ? 2 : f < 4 ? 2 : 1;
    // Taken before this face's corners are pushed, so it is the index of its first vertex: 0, 4, 8
    // and so on up to 20. Corners are not shared between faces, because each face needs its own
    // normal.
    const auto base = static_cast<std::uint16_t>(positions.size() / 3);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corners) {
      float p[3] = {n[f][0], n[f][1], n[f][2]};
      p[a] = c[0];
      p[b] = c[1];
      for (int k = 0; k < 3; ++k) {
        positions.push_back(p[k] * 0.5f);
        normals.push_back(n[f][k]);
      }
    }
    for (std::uint16_t i : {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2})  // both windings: no face culled
      indices.push_back(static_cast<std::uint16_t>(base + i));
  }
  std::string bin;
  // Pads after each array, so the next one starts on a multiple of four. The sizes given in the
  // JSON are those of the arrays without padding.
  auto append = [&](const void* data, std::size_t size) {
    bin.append(static_cast<const char*>(data), size);
    while (bin.size() % 4) bin += '\0';
  };
  append(positions.data(), positions.size() * 4);
  // Must be read after the positions are appended and before the normals are: 24 × 3 × 4 = 288.
  const std::size_t normals_at = bin.size();
  append(normals.data(), normals.size() * 4);
  const std::size_t indices_at = bin.size();
  append(indices.data(), indices.size() * 2);
  const std::string count = std::to_string(positions.size() / 3);
  std::string json =
      "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"mesh\":0,"
      "\"rotation\":[0.2,0.3,0,0.93]}],"
      "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0,\"NORMAL\":1},\"indices\":2,\"material\":"
      "0}]}],"
      "\"materials\":[{\"pbrMetallicRoughness\":{\"baseColorFactor\":[0.8,0.05,0.05,1],\"metallicFactor\":0,"
      "\"roughnessFactor\":0.6}}],"
      "\"buffers\":[{\"byteLength\":" +
      std::to_string(bin.size()) +
      "}],"
      "\"bufferViews\":[{\"buffer\":0,\"byteOffset\":0,\"byteLength\":" +
      std::to_string(positions.size() * 4) + "},{\"buffer\":0,\"byteOffset\":" + std::to_string(normals_at) +
      ",\"byteLength\":" + std::to_string(normals.size() * 4) +
      "},{\"buffer\":0,\"byteOffset\":" + std::to_string(indices_at) +
      ",\"byteLength\":" + std::to_string(indices.size() * 2) +
      "}],"
      "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":" +
      count +
      ",\"type\":\"VEC3\",\"min\":[-0.5,-0.5,-0.5],\"max\":[0.5,0.5,0.5]},{\"bufferView\":1,"
      "\"componentType\":5126,"
      "\"count\":" +
      count + ",\"type\":\"VEC3\"},{\"bufferView\":2,\"componentType\":5123,\"count\":" +
      std::to_string(indices.size()) + ",\"type\":\"SCALAR\"}]}";
  while (json.size() % 4) json += ' ';
  // GLB numbers are little-endian whatever the machine: 720, or 0x2D0, is written as D0 02 00 00.
  auto u32 = [](std::string& out, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out += static_cast<char>((v >> (8 * k)) & 0xFF);
  };
  std::string glb = "glTF";
  u32(glb, 2);
  // The total counts the 12-byte header, an 8-byte header for each of the two chunks, and both
  // bodies with their padding. Both must therefore have reached their final size by now.
  u32(glb, static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + bin.size()));
  u32(glb, static_cast<std::uint32_t>(json.size()));
  glb += "JSON" + json;
  u32(glb, static_cast<std::uint32_t>(bin.size()));
  // The length is given because the chunk type is four bytes ending in NUL; the bare literal would
  // stop after three and shift the data.
  glb += std::string("BIN\0", 4) + bin;
  return glb;
}

}  // namespace sorvel::testing
