// An Obsidian vault turned, in memory, into a new World for the import that replaces a World:
// one "lore" entry per note, named by its path, its properties giving aliases and tags, its
// pictures and links rewritten for the World; every vault file kept under
// "world/obsidian-source/". Nothing is written here.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"
#include "json/value.hpp"
#include "src/persistence/world/markdown/vault/vault_links.hpp"

namespace sorvel::persistence {

struct VaultMapping {
  std::string world_json;  // pretty-printed with two blanks; at most 32 MiB
  std::vector<std::string> folders;
  VaultImportReport report;
  std::map<std::string, std::string> assets;  // path in the package -> bytes; at most 256 MiB in all
};
SORVEL_JSON_RECORD(VaultMapping);

inline constexpr std::uint64_t kVaultWorldLimit = 33'554'432;
inline constexpr std::uint64_t kVaultAssetLimit = 268'435'456;
inline constexpr std::size_t kVaultPropertyRowLimit = 10'000;

// The vault folder as given: its text form names the World ("obsidian-" and its SHA-256).
Result<VaultMapping> read_obsidian_vault(const std::filesystem::path& vault);

}  // namespace sorvel::persistence
