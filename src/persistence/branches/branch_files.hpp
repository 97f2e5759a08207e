// The file primitives of branches: the path rule every branch file access follows, regular-file
// checks, streamed hashing, copies and new files that never replace anything, the deterministic
// walk of a book and its World, and the reading of a branch's JSON files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/world/history.hpp"
#include "src/persistence/transactions/owner_paths.hpp"

namespace sorvel::persistence {

// The files and folders of a book and its World, in walk order (the order is part of a
// snapshot: loading compares it element by element).
struct BranchInventory {
  std::vector<model::SnapshotFile> files;
  std::vector<model::SnapshotDirectory> directories;
  bool operator==(const BranchInventory&) const = default;
};

struct FileDigest {
  std::string sha256;
  std::uint64_t bytes = 0;
};

// `relative` resolved under the canonical `root` by the transaction path rule (no link, no
// climbing out; missing components allowed).
Result<std::filesystem::path> resolve_branch_path(const std::filesystem::path& root, const std::string& relative);

// "Branch sources must be regular files" for a folder or a link; the system's text when the
// entry cannot be looked at.
Result<void> ensure_regular_source_file(const std::filesystem::path& path);

// SHA-256 and size of a regular file, read in blocks of 64 KiB.
Result<FileDigest> hash_branch_file(const std::filesystem::path& path);

// Copies a regular file to a target that must not exist yet; the copy is flushed to disk.
Result<void> copy_branch_file(const std::filesystem::path& source, const std::filesystem::path& target);

// Makes one new folder, failing when anything of that name exists.
Result<void> make_branch_folder(const std::filesystem::path& path);

// Makes a folder with every missing parent.
Result<void> make_branch_folders(const std::filesystem::path& path);

// Creates a new file (never replacing one) holding `bytes`, flushed to disk.
Result<void> write_new_branch_file(const std::filesystem::path& path, std::string_view bytes);

// A JSON file of a branch: a regular file (no folder, no link), parsed by the strict reader.
// The first form keeps the bytes it parsed.
struct BranchJsonFile {
  std::string bytes;
  json::Value value;
};
Result<BranchJsonFile> read_branch_json(const std::filesystem::path& path);
Result<json::Value> read_branch_json_value(const std::filesystem::path& path);

// A source file of a new branch (its manifest, book file or world.json) as `read_branch_json`
// reads it, with the SHA-256 of exactly the bytes parsed as 64 lower-case hexadecimal digits.
// Writes and caches nothing.
struct BranchSourceFile {
  json::Value value;
  std::string sha256;
};
Result<BranchSourceFile> read_branch_source_file(const std::filesystem::path& path);

// Adds the entry `relative` of `root` and, for a folder, everything below it (children in byte
// order of their names). Links anywhere stop the walk.
Result<void> walk_branch_entry(const std::filesystem::path& root, const std::string& owner,
                               const std::string& relative, BranchInventory& inventory);

// The inventory of the owners "book" and "world": the book folder's own entries (working files
// of the program left out, unfinished operations refused), then "world.json" and the World's
// media folder "world".
Result<BranchInventory> scan_branch_inventory(const TransactionOwners& owners);

}  // namespace sorvel::persistence
