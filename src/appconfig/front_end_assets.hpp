// The embedded front end: every file of the front-end build folder, stored as one Brotli
// stream each in constant data, found through a perfect-hash map (CHD, SipHash-1-3).
// The table is generated at build time (tools/asset_pack); nothing here reads a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvel::appconfig {

struct CspDigest {
  enum class Kind { script, style };
  Kind kind = Kind::script;
  std::string_view source;  // "'sha256-<base64>'"
};

struct AssetSlot {
  std::string_view key;
  const unsigned char* data = nullptr;
  std::size_t size = 0;
};

struct PageDigestsSlot {
  std::string_view key;
  std::span<const CspDigest> digests;
};

struct Displacement {
  std::uint32_t d1 = 0;
  std::uint32_t d2 = 0;
};

// The slot a key would occupy, or nothing when the map has no displacement pairs.
std::optional<std::size_t> perfect_hash_slot(std::uint64_t hash_key,
                                             std::span<const Displacement> displacements,
                                             std::size_t slot_count, std::string_view key);

template <class Slot>
struct PerfectHashMap {
  std::uint64_t hash_key = 0;
  std::span<const Displacement> displacements;
  std::span<const Slot> slots;

  const Slot* find(std::string_view key) const {
    const auto index = perfect_hash_slot(hash_key, displacements, slots.size(), key);
    if (!index) return nullptr;
    const Slot& slot = slots[*index];
    return slot.key == key ? &slot : nullptr;
  }
};

struct FrontEndAssets {
  PerfectHashMap<AssetSlot> files;
  std::span<const CspDigest> global_digests;
  PerfectHashMap<PageDigestsSlot> page_digests;

  // The decompressed file, or nothing for a missing key or a stream that does not decode.
  std::optional<std::string> get_file(std::string_view key) const;
  // Every slot in slot order, with its stored (compressed) bytes.
  std::vector<std::pair<std::string_view, std::span<const unsigned char>>> list_files() const;
  // The global digests, then those of the page itself.
  std::vector<CspDigest> digests_for_page(std::string_view page_key) const;
};

// Decodes one whole Brotli stream; nothing when it is damaged or truncated.
std::optional<std::string> brotli_decode(std::span<const unsigned char> stored);

}  // namespace sorvel::appconfig
