// The library index `library_index.json`: searchable pieces of text of every book the library
// knows, with what each points to. Field order is positional and written order; the tables live
// in library_index.cpp. Both records skip keys that are not theirs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"

namespace sorvel::model {

// One hit. The eight texts are required but may be empty; the nine after them are absent when
// not set (null reads as absent, and an absent one is never written). `kind` is free text here:
// only "world-entry" and "note" mean something to the back end, and that is the index's to judge.
struct IndexEntry {
  std::string project_id;
  std::string project_path;
  std::string book_title;
  std::string kind;
  std::string target_id;
  std::string target_label;
  std::string text;
  std::string language;
  std::optional<std::string> world_id;
  std::optional<std::string> world_file;
  std::optional<std::string> world_scope;
  std::optional<std::string> board_id;
  std::optional<std::string> book_id;
  std::optional<std::string> node_id;
  std::optional<std::string> metadata_field;
  std::optional<std::uint64_t> metadata_item_index;
  std::optional<std::string> metadata_collection_text;
  bool operator==(const IndexEntry&) const = default;
};
SORVEL_JSON_RECORD(IndexEntry);
// The number of an entry key's field: projectId 0, projectPath 1, … metadataItemIndex 15,
// metadataCollectionText 16; any other key is other key (17) and is skipped with its value.
std::size_t library_index_entry_field_from_key(std::string_view key);

struct LibraryIndex {
  std::uint32_t version = 1;
  std::vector<IndexEntry> entries;
  std::vector<std::string> unavailable_projects;  // left out when empty
  bool operator==(const LibraryIndex&) const = default;
};
SORVEL_JSON_RECORD(LibraryIndex);

}  // namespace sorvel::model
