// The original World a promotion kept inside a series' shared World (`.world-origin`), found and
// checked against the registry, the shared World and the one member book it came from. Reads
// only.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "json/result.hpp"
#include "model/series/origin_receipt.hpp"
#include "model/world/world_document.hpp"
#include "src/persistence/series/series_seed_book.hpp"

namespace sorvel::persistence {

struct WorldOrigin {
  model::OriginReceipt receipt;
  std::string book_title;
  std::string book_project;
  std::string original_name;
  bool legacy = false;
  bool world_exists = false;
  SeedBook book;
  std::filesystem::path shared_root;
  std::string registry_hash;
  std::string origin_hash;
  std::string original_bytes;
  model::World original_world;
  model::World shared_world;
  // The book's manifest `bookFile` and `stylesFile`, and "manifest.json".
  std::set<std::string> declared_files;
};

// None when the series has no retained original. The caller holds the storage lock.
Result<std::optional<WorldOrigin>> read_world_origin(const std::filesystem::path& registry,
                                                     const std::string& series_id);

// The summary the front end offers the restore from ("bookTitle", "bookProject", "originalName",
// "legacy", "worldExists"), or "null"; pending registry recoveries are finished first.
Result<std::string> promotion_origin(const std::filesystem::path& registry, const std::string& series_id);

}  // namespace sorvel::persistence
