// Turning the byte copy of a book and its World into a branch working copy: new book and World
// ids, the branch mark, " [Branch: name]" on the visible titles, references to the source ids
// redirected, and the World's review data cleared. JSON is edited as generic trees so that keys
// the program does not know survive.
#pragma once

#include <filesystem>
#include <string>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/world/history.hpp"

namespace sorvel::persistence {

// "Winter" in the branch "Dark ending" becomes "Winter [Branch: Dark ending]".
std::string branch_title(const std::string& title, const std::string& branch_name);

// Drops every "sharedBlockId" and redirects "bookId" / "worldId" texts equal to the old ids.
void rewrite_identity_references(json::Value& value, const std::string& old_book_id, const std::string& new_book_id,
                                 const std::string& old_world_id, const std::string& new_world_id);

// Pretty JSON (two spaces, keys in byte order, no final newline), written over the file in place
// and flushed: it lies in the staging folder, which a failure removes whole.
Result<void> write_json_value_file(const std::filesystem::path& path, const json::Value& value);

// What the rewrite needs from the creation plan.
struct WorkingCopyRewrite {
  std::filesystem::path working;  // the staged Working.bookproj
  json::Value book;                // the parsed source documents
  json::Value world;
  json::Value manifest;
  std::string old_book_id;
  std::string old_world_id;
  std::string book_title;
  std::string world_name;
  std::string manifest_name;
  std::string book_file;
  model::BranchSnapshot snapshot;
};

// Rewrites the book file, world.json, manifest.json, the top-level JSON side files and the
// drafts of the working copy, in that order.
Result<void> rewrite_working_copy(WorkingCopyRewrite plan);

}  // namespace sorvel::persistence
