// Where the branches of an original book live and who owns the book: the storage folder
// ".sorvel-branches" beside the book's folder, and the book, its owning World and (for a shared
// World) its series, resolved and checked before any branch work.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/world/history.hpp"

namespace sorvel::model {
struct Book;
}

namespace sorvel::persistence {

inline constexpr std::string_view kBranchStorageName = ".sorvel-branches";
inline constexpr std::string_view kWorkingFolderName = "Working.bookproj";

// The storage folder of the book at `project_path`; with `create`, made when missing. Without it
// a missing folder is no error: its path is answered and the caller finds it absent.
Result<std::filesystem::path> branch_storage_dir(const std::string& project_path, bool create);

// The owners of the original book at `project_path`, under the storage lock. The recovery of
// an interrupted acceptance passes `Recovering`: the World folder still holds its marker then,
// which the full check of the World would refuse.
enum class OwnerCheck { Full, Recovering };

// The original book as the owner check read it: its bytes, and the document that was read as a
// `Book` of no branch. A comparison takes it in place of reading the 20 MB book as a record again.
// The record itself is handed over too, for the caller to free once it has answered (taking a
// large book apart costs tens of milliseconds), and the digest of the bytes.
struct OwnerBookRead {
  std::string bytes;
  json::Value document;
  std::shared_ptr<const void> record;
  std::string sha256;
};

Result<model::BranchSource> resolve_branch_owners(const std::string& project_path,
                                                  const std::filesystem::path& series_registry,
                                                  OwnerCheck check = OwnerCheck::Full,
                                                  OwnerBookRead* book_read = nullptr);

// The same with the per-user series registry.
Result<model::BranchSource> resolve_branch_owners_task(const std::string& project_path);

// Refuses the World of a branch working copy or of a base copy: "An experimental branch World
// cannot be the canonical source of another branch." A caller that holds the storage lock and
// has just read the book of the World's own folder as a record passes it (`folder_book`) instead
// of having it read again.
inline constexpr std::string_view kBranchWorldRefusal =
    "An experimental branch World cannot be the canonical source of another branch.";
Result<void> load_canonical_world(const std::filesystem::path& world_file, const model::Book* folder_book = nullptr);

}  // namespace sorvel::persistence
