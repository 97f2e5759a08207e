// Whether bytes are a self-contained binary glTF 2.0 (GLB) that the reader's viewer can load
// without any outside file, within the system's limits on size, geometry, textures and the
// node tree. A pure function of the bytes: nothing is read, written or changed.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"

namespace sorvel::domain::models {

inline constexpr std::uint64_t kModelBytesLimit = 52'428'800;  // 50 MiB
inline constexpr std::uint64_t kGlbJsonLimit = 8'388'608;      // 8 MiB
inline constexpr std::size_t kSceneArrayLimit = 25'000;

Result<void> validate_reference_glb(std::string_view bytes);

// The named member of the top-level object as a list of objects: absent is empty; otherwise an
// array of at most 25,000 objects, or "Invalid or oversized model scene.".
Result<std::vector<const json::Value*>> object_array_member(const json::Value& document,
                                                            std::string_view name);

enum class NodeState : std::uint8_t { not_visited, in_progress, done };

// The height (longest downward chain) of node `index` reached at `depth`; or "Invalid model
// hierarchy." for a cycle, a missing node, a bad child or a tree deeper than 64 steps.
Result<std::uint32_t> check_node_hierarchy(std::uint64_t index, std::uint32_t depth,
                                           const std::vector<const json::Value*>& nodes,
                                           std::vector<NodeState>& states,
                                           std::vector<std::uint32_t>& heights);

// A JSON number written without fraction or exponent and not negative.
inline bool is_unsigned_integer(const json::Value* value) {
  return value && value->kind() == json::Kind::UInt;
}

inline std::uint32_t little_endian_u32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int k = 3; k >= 0; --k)
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
  return value;
}

}  // namespace sorvel::domain::models
