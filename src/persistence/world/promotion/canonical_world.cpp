/*
 * Decides whether a World belongs to a branch from its place on disk, its own content and the book
 * beside it. The tests run in order and the first refusal ends the check, so a book is read only
 * when a manifest stands next to the World.
 */
#include "src/persistence/world/promotion/canonical_world.hpp"

#include "model/book/book.hpp"
#include "src/persistence/branches/branch_base.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/regular_files.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/transactions/owner_paths.hpp"
#include "src/persistence/world/store/saved_world_checks.hpp"

namespace sorvel::persistence {
namespace fs = std::filesystem;

namespace {

constexpr const char* kBranchWorld = "An experimental branch World cannot be the canonical source of another branch.";

// A failed lookup and an absent entry both give false, so the caller can't tell them apart.
bool metadata_readable(const fs::path& path) {
  auto info = link_metadata(path);
  return info && info->has_value();
}

}  // namespace

Result<void> ensure_canonical_world(const fs::path& world_file) {
  if (auto base = ensure_outside_branch_base(world_file); !base) return base;
  auto folder = parent_of(world_file);
  if (!folder || folder->empty()) return make_error("The World folder is missing.");
  auto stated = check_branch_ownership(world_file);
  if (!stated) return std::move(stated).take_error();
  if (*stated) return make_error(kBranchWorld);
  // Looks one level above the World's folder: for `b/shared/world.json` the file asked for is
  // `b/branch.json`.
  if (auto above = parent_of(*folder); above && metadata_readable(*above / "branch.json"))
    return make_error(kBranchWorld);
  // With no manifest there is no book to ask, and the World passes.
  if (!metadata_readable(*folder / "manifest.json")) return {};

  auto manifest = resolve_project_files_locked(*folder);
  if (!manifest) return make_error(manifest.error_text());
  // The manifest's path is resolved with the World's folder as its owner, not simply joined to it.
  auto book_file = resolve_transaction_path(TransactionOwners{{"book", *folder}}, "book", manifest->book_file);
  if (!book_file) return std::move(book_file).take_error();
  auto text = read_required_file(*book_file);
  if (!text) return std::move(text).take_error();
  auto book = model::deserialize_book(*text);
  if (!book) return std::move(book).take_error();
  if (book->metadata.experimental_branch) return make_error(kBranchWorld);
  return {};
}

}  // namespace sorvel::persistence
