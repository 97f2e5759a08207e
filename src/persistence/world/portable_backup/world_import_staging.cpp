/*
 * Walks a media tree into memory and turns staged content into a change set measured against the
 * destination. The walk adds to containers and counters the caller owns, so several calls can
 * share one budget. Planning reads the destination without writing to it and records a digest or
 * an absence per file; commit_world_import then hands those records to the journalled transaction
 * as the state to expect. Planning therefore has to come first, and a plan describes the
 * destination only as it stood when it was read.
 */
#include "src/persistence/world/portable_backup/world_import_staging.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "json/text.hpp"
#include "src/domain/world/operations/ordering.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/regular_files.hpp"
#include "src/persistence/transactions/journalled_transaction.hpp"
#include "src/persistence/world/identities/identity_namespaces.hpp"
#include "src/persistence/world/store/world_import_transaction.hpp"

namespace sorvel::persistence {
namespace fs = std::filesystem;

// Recurses depth first, passing the same containers down. An error leaves whatever was gathered so
// far in files, folders and the counters, so a caller must drop them on failure.
Result<void> collect_world_media_tree(const fs::path& root, const std::string& relative,
                                      std::map<std::string, std::string>& files,
                                      std::vector<std::string>& folders, std::uint64_t& total_bytes,
                                      std::size_t& visited, int depth) {
  // Both limits are tested before the entry is counted: from a start at depth 0, levels 0 to 32
  // are read and level 33 is refused, and the 10,000th entry passes while the next one fails. The
  // depth test also bounds the recursion.
  if (depth >= kPortableMediaDepthLimit || visited >= kPortableMediaEntryLimit)
    return make_error("Portable World assets exceed the folder depth or entry limit.");
  ++visited;
  const fs::path path = root / relative;
  auto info = link_metadata(path);
  if (!info) return std::move(info).take_error();
  if (!info->has_value()) return {};
  const mode_t mode = (*info)->st_mode;
  // Refused before the folder and file branches, so a link is neither walked nor read as a file.
  if (S_ISLNK(mode)) return make_error("Portable World images cannot contain symbolic links.");
  if (S_ISDIR(mode)) {
    folders.push_back(relative);
    auto listed = list_folder(path);
    if (!listed) return std::move(listed).take_error();
    for (const FolderEntry& entry : *listed) {
      if (!json::is_valid_utf8(entry.name)) return make_error("A World image name is not valid Unicode.");
      // These bytes cannot stand in a staged path that has to mean the same on other systems;
      // is_safe_asset_name refuses them too.
      if (entry.name.find_first_of(":\\") != std::string::npos)
        return make_error("A World image has an unsupported file name.");
      if (auto r = collect_world_media_tree(root, relative + "/" + entry.name, files, folders, total_bytes,
                                            visited, depth + 1);
          !r)
        return r;
    }
    return {};
  }
  // The comparison guards the unsigned subtraction, which would wrap to a huge number once the
  // total is past its limit. With 200 MiB already gathered, room is 56 MiB, so the next file is
  // held to 56 MiB and not to the 64 MiB allowed per file.
  const std::uint64_t room =
      total_bytes >= kPortableMediaTotalLimit ? 0 : kPortableMediaTotalLimit - total_bytes;
  auto bytes = read_file_limited(path, std::min(room, kPortableMediaFileLimit));
  if (!bytes) return std::move(bytes).take_error();
  total_bytes += bytes->size();
  files.insert_or_assign(relative, std::move(*bytes));
  return {};
}

namespace {

Result<TransactionFileChange> plan_import_file_with(OwnerPathResolver& resolve, const std::string& path,
                                                    std::string content) {
  auto destination = resolve(std::string(kWorldTransactionOwner), path);
  if (!destination) return std::move(destination).take_error();
  auto info = link_metadata(*destination);
  if (!info) return std::move(info).take_error();
  // Starts with no expected digest, which stands for an absent destination and is returned as it
  // is when nothing is found there.
  TransactionFileChange change{std::string(kWorldTransactionOwner), path, std::nullopt, std::move(content)};
  if (!info->has_value()) return change;
  if (S_ISDIR((*info)->st_mode) || S_ISLNK((*info)->st_mode))
    return make_error("A portable World destination is not a regular file.");
  auto current = read_file_limited(
      *destination, path == "world.json" ? kPortableWorldDocumentLimit : kPortableMediaFileLimit);
  if (!current) return std::move(current).take_error();
  // The digest covers the bytes at the destination now, not the new content, so the two may differ
  // freely.
  change.expected = content_hash_hex(*current);
  return change;
}

}  // namespace

Result<TransactionFileChange> plan_import_file(const std::string& path, std::string content,
                                               const TransactionOwners& owners) {
  OwnerPathResolver resolve(owners);
  return plan_import_file_with(resolve, path, std::move(content));
}

Result<DirectoryChange> plan_import_folder(const std::string& folder, const TransactionOwners& owners) {
  auto resolved = resolve_transaction_path(owners, std::string(kWorldTransactionOwner), folder);
  if (!resolved) return std::move(resolved).take_error();
  auto info = link_metadata(*resolved);
  if (!info) return std::move(info).take_error();
  bool exists = false;
  if (info->has_value()) {
    if (!S_ISDIR((*info)->st_mode))
      return make_error("A World image folder conflicts with an existing file.");
    exists = true;
  }
  return DirectoryChange{std::string(kWorldTransactionOwner), folder, exists, true};
}

Result<WorldImportChanges> plan_import_changes(const std::map<std::string, std::string>& staged,
                                               std::vector<std::string> folders,
                                               const TransactionOwners& owners) {
  WorldImportChanges changes;
  // One resolver serves the whole loop over the files.
  OwnerPathResolver resolve(owners);
  for (const auto& [path, bytes] : staged) {
    auto change = plan_import_file_with(resolve, path, bytes);
    if (!change) return std::move(change).take_error();
    changes.files.push_back(std::move(*change));
  }
  if (!domain::has_world_entry(folders)) folders.push_back("world");
  // Sorting puts equal names side by side, which std::unique needs to drop repeats. It also puts a
  // parent before its children, as "world" sorts before "world/maps", so folders to make are
  // listed from the top down.
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  for (const auto& folder : folders) {
    auto change = plan_import_folder(folder, owners);
    if (!change) return std::move(change).take_error();
    if (!change->expected) changes.folders.push_back(std::move(*change));
  }
  return changes;
}

Result<void> commit_world_import(const TransactionOwners& owners, const WorldImportChanges& changes) {
  // Looked up before any change is copied, because the transaction's own folder is placed inside
  // the World folder.
  const auto owner = owners.find(std::string(kWorldTransactionOwner));
  if (owner == owners.end()) return make_error("Missing World folder");
  std::vector<FileChange> files;
  for (const auto& change : changes.files)
    files.push_back({change.owner, change.path, change.expected, change.content});
  return commit_file_transaction(owner->second / std::string(kWorldImportTransactionName), owners, files,
                                 changes.folders);
}

json::Value text_list_json(const std::vector<std::string>& texts) {
  json::Array list;
  for (const auto& text : texts) list.push_back(json::Value(text));
  return json::Value(std::move(list));
}

}  // namespace sorvel::persistence
