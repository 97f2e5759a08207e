// One consistent reading of a World file with every manuscript that owns it: the book whose
// folder holds the World, and the member books of every series that shares it, each with its
// active manuscript and its dormant drafts. The revision covers the World, every manuscript, the
// owners' folders and the series registry, so a review names exactly the files it saw.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/book/book.hpp"
#include "src/persistence/transactions/journalled_transaction.hpp"
#include "src/persistence/transactions/owner_paths.hpp"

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
  std::string bytes;
  json::Value value;
  bool active = false;
};

struct WorldOwnerInspection {
  std::filesystem::path world_file;  // canonical
  std::string world_bytes;
  json::Value world_document;
  std::string world_id;
  TransactionOwners roots;  // "world" and one key per owning book
  std::vector<OwnerManuscript> owners;
  std::string registry_digest;  // empty when there is no registry file
};

// Under the storage lock. Finishes pending recoveries of every owner folder first and refuses
// folders whose recovery is still pending.
Result<WorldOwnerInspection> read_world_with_owner(const std::filesystem::path& world_file,
                                                   const std::filesystem::path& registry);

std::string inspection_revision(const WorldOwnerInspection& inspection);
// The revision the files will have after `changes`, which may only replace files the inspection read.
Result<std::string> inspection_revision_after(const WorldOwnerInspection& inspection,
                                              const std::vector<FileChange>& changes);

}  // namespace sorvel::persistence
