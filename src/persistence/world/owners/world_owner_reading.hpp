// One consistent reading of a World file with everything that owns it, the starting point of
// every change that rewrites a World (entry merge and deletion, independent copy): the book whose
// folder holds the World, every member book of a series that shares it, or the working copy of an
// experimental branch, each with its active and dormant manuscripts; every file read is listed
// with its digest, and all of them are read once more at the end so that the revisions belong to
// one moment. Reads only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/book/book.hpp"
#include "model/world/world_document.hpp"
#include "src/domain/world/operations/ordering.hpp"
#include "src/persistence/transactions/journalled_transaction.hpp"
#include "src/persistence/transactions/owner_paths.hpp"
#include "src/persistence/world/entry_changes/manuscript_entry_references.hpp"

namespace sorvel::persistence {

inline constexpr std::string_view kWorldOwner = "world";

struct OwnerManuscript {
  std::string owner;  // "book-{hash of the canonical folder}"
  std::string path;   // relative to the owner's folder
  std::string draft_id;
  std::string draft_name;
  std::string book_id;
  std::string title;
  std::optional<model::ExperimentalBranch> branch;
  model::Book book;
  std::string bytes;
  json::Value value;
  // Every text run whose `worldRef` is set, with the pointer of that mark.
  std::vector<model::ManuscriptEntryReference> text_locations;
  bool active = false;
};

struct WorldOwnerInspection {
  std::filesystem::path world_file;  // canonical
  model::World world;
  std::string world_bytes;
  json::Value world_document;
  std::string world_id;
  TransactionOwners roots;  // "world" and one key per owning book
  std::vector<OwnerManuscript> owners;
  std::vector<domain::SourceRevision> sources;  // the World file first
  std::optional<std::string> registry_revision;
  std::map<std::string, std::vector<std::string>>
      dormant_files;  // the `.json` files in each book's drafts folder
  std::uint64_t total_bytes = 0;
};

// Under the storage lock. Refuses a World or an owning book with a pending recovery and recovers
// nothing itself. An empty registry path means no series.
Result<WorldOwnerInspection> read_world_with_owner(const std::filesystem::path& world_file,
                                                   const std::filesystem::path& registry);

// The file's bytes, none when it does not exist; a link, a folder or anything else that is not a
// regular file, and a file longer than `limit`, are refused.
Result<std::optional<std::string>> read_merge_source(const std::filesystem::path& path, std::uint64_t limit);

// The World file a book uses: the series' shared World when it exists, else the book's own, else
// none.
std::optional<std::filesystem::path> world_json_in_folder(const std::filesystem::path& book_folder,
                                                          const std::optional<std::string>& series_world);

// Refuses a folder whose name is not Unicode.
Result<std::string> inspection_revision(const WorldOwnerInspection& inspection);
// The revision the files will have after `changes`, which may only change files the inspection
// read, each from the digest it read.
Result<std::string> inspection_revision_after(const WorldOwnerInspection& inspection,
                                              const std::vector<FileChange>& changes);

}  // namespace sorvel::persistence
