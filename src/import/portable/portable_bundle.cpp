/*
 * Reads a book from a folder, either a project with a manifest or a bare folder with a book file,
 * and stages its pictures. The refusals come first: branch folders, then locations that the
 * pending-recovery check rejects, then folders with neither file. Only after that is the folder
 * made canonical, and the book and picture paths are resolved against that form. Pictures are
 * staged last, once the book has been parsed and accepted.
 */
#include "src/import/portable/portable_bundle.hpp"

#include <iostream>

#include "json/utf8/lenient_utf8.hpp"
#include "src/import/assembly/manuscript_preparation.hpp"
#include "src/import/assembly/image_placement.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/book_reads.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/projects/project_error.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/transactions/owner_paths.hpp"

namespace sorvel::importers {
namespace {

namespace fs = std::filesystem;
namespace p = sorvel::persistence;

// Through the persistence probes, which look at the whole name: a path holding a NUL names no
// entry, where the system call would look at the part before the NUL.
bool entry_exists_unfollowed(const fs::path& path) {
  // A probe that fails and one that finds no entry both count as absent.
  auto info = p::link_metadata(path);
  return info && info->has_value();
}

bool entry_exists_followed(const fs::path& path) {
  auto info = p::followed_metadata(path);
  return info && info->has_value();
}

// The canonical form of the nearest part of the path that exists.
std::optional<fs::path> nearest_existing_canonical(const fs::path& path) {
  // Climbs until a part resolves, and gives none at the root or at the last part of a relative
  // path.
  for (fs::path at = path;; at = at.parent_path()) {
    if (auto canonical = p::canonical_path(at)) return std::move(*canonical);
    if (!at.has_parent_path() || at.parent_path() == at) return std::nullopt;
  }
}

}  // namespace

// The path itself is tested first, then each parent, so a folder deep inside a branch is
// recognised too.
bool is_in_branch_folder(const fs::path& path) {
  for (fs::path at = path;; at = at.parent_path()) {
    if (entry_exists_unfollowed(at / "branch.json")) return true;
    if (!at.has_parent_path() || at.parent_path() == at) return false;
  }
}

Result<model::Book> read_portable_bundle(const fs::path& source, const fs::path& staging) {
  const auto nearest = nearest_existing_canonical(source);
  // Both forms are tested because a path through a link has other parents than the place it leads
  // to.
  if (is_in_branch_folder(source) || (nearest && is_in_branch_folder(*nearest)))
    return make_error("PORTABLE_BRANCH_SOURCE");
  if (auto outside = p::ensure_output_outside_pending_recovery(source); !outside)
    return std::move(outside).take_error();
  const bool has_manifest = entry_exists_unfollowed(source / "manifest.json");
  if (!has_manifest && !entry_exists_followed(source / "book.json")) return make_error("NOT_A_PORTABLE_BUNDLE");
  auto canonical = p::canonical_path(source);
  if (!canonical) return std::move(canonical).take_error();
  const fs::path folder = std::move(*canonical);

  // A project folder names its book file and pictures in its manifest; a bare folder holds
  // "book.json" and "assets".
  std::string book_file = "book.json";
  std::string assets_dir = "assets";
  if (has_manifest) {
    auto manifest = p::resolve_project_files_locked(source);
    if (!manifest) return make_error(p::format_project_error(manifest.error()));
    book_file = manifest->book_file;
    assets_dir = manifest->assets_dir;
  }
  // Names from the manifest are resolved with the canonical folder as their owner.
  const p::TransactionOwners owners{{"source", folder}};
  auto book_path = p::resolve_transaction_path(owners, "source", book_file);
  if (!book_path) return std::move(book_path).take_error();
  const std::string name = book_path->filename().string();
  auto text = p::read_book_bytes(*book_path, p::Links::Refuse);
  // Text that the lenient conversion would change is not valid UTF-8, and is refused rather than
  // imported with altered characters.
  if (!text || json::lenient_utf8(*text) != *text)
    return make_error(coded_import_error("PORTABLE_UNREADABLE", *book_path));
  auto book = model::deserialize_book(*text);
  if (!book) {
    // The parser's message goes only to the error stream; the caller gets the coded error.
    std::cerr << "[import] " << name << " in a dropped folder could not be parsed: " << book.error()
              << std::endl;
    return make_error(coded_import_error("PORTABLE_DAMAGED", *book_path));
  }
  // Catches a branch by the mark in its book, even where no "branch.json" was found.
  if (book->metadata.experimental_branch) return make_error("PORTABLE_BRANCH_SOURCE");
  while (!assets_dir.empty() && assets_dir.back() == '/') assets_dir.pop_back();
  auto pictures = p::resolve_transaction_path(owners, "source", assets_dir);
  if (!pictures) return std::move(pictures).take_error();
  if (auto staged = stage_book_images(*pictures, *book, staging); !staged)
    return std::move(staged).take_error();
  return std::move(*book);
}

}  // namespace sorvel::importers
