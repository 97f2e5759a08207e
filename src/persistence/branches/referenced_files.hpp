// The files a book and its World name (pictures of the book, images of World entries, maps,
// boards and themes), each as an owner and a path relative to the owner's folder, in a fixed
// order. Read from the records in memory; no file is touched.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/book/book.hpp"
#include "model/world/world_document.hpp"
#include "src/persistence/transactions/owner_paths.hpp"

namespace sorvel::persistence {

struct ReferencedFile {
  std::string owner;  // "book" or "world"
  std::string path;
  bool operator==(const ReferencedFile&) const = default;
};

// One "book" entry per asset: "assets/" and its file name (an empty name gives "assets/").
void book_asset_references(const std::vector<model::ImageAsset>& assets, std::vector<ReferencedFile>& out);

// The bare image paths of a board's experience (its atmosphere and its moments).
std::vector<std::string> board_experience_references(const model::WorldBoard& board);

// One "world" entry, "world/" and the path, per non-empty path.
void append_world_references(const std::vector<std::string>& paths, std::vector<ReferencedFile>& out);

// The ids of the pictures the book names anywhere: its export settings, its metadata's pictures
// and its content and styles, every member "assetId" or one ending in "AssetId".
std::set<std::string> referenced_asset_ids(const model::Book& book);
// The same, read from the book's JSON text as `model::write_book` writes it.
std::set<std::string> referenced_asset_ids_of_text(std::string_view book_text);

std::vector<ReferencedFile> collect_referenced_files(const model::Book& book, const model::World& world);

// Before a branch copies anything: every referenced file must resolve inside its owner's root
// and be a regular file. The first failure is answered (a missing file: the system's text).
Result<void> check_branch_media_sources(const model::Book& book, const model::World& world,
                                        const TransactionOwners& owners);

}  // namespace sorvel::persistence
