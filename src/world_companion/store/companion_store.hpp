// Preparing, committing and recovering a companion book. The preparation checks the source World
// and (for a rebuild) the existing companion, composes the new book in memory and stages every
// file change with the content it expects to find; nothing is written. The commit checks all of
// that again and writes the staged changes in one journalled transaction whose journal sits at
// the companion's marker, so an interrupted commit is finished or rolled back at the next open.
//
// Both run under the storage lock, inside the commands' session and review-state locks.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"
#include "json/value.hpp"
#include "model/bible/bible.hpp"
#include "model/book/book.hpp"
#include "model/feature/feature.hpp"
#include "src/persistence/transactions/journalled_transaction.hpp"
#include "src/world_companion/composition/companion_changes.hpp"

namespace sorvel::companion {

// The front end's request, the model's record (unknown keys refused).
using CompanionRequest = model::CompanionRequest;

// What the author reviews before a companion is written. `preparation_id` is given only in the
// reply of a preparation.
struct CompanionReview {
  std::optional<std::string> preparation_id;
  std::string path;
  bool rebuild = false;
  model::Book book;
  std::vector<CompanionChange> changes;
  std::map<std::string, std::string> before_images;  // asset id -> data URL of the file on disk
  std::optional<std::string> previous_horizon;
};
// {preparationId?, path, rebuild, book, changes, beforeImages, previousHorizon}.
SORVEL_JSON_RECORD(CompanionReview);

// The review as compact JSON.
std::string write_companion_review(const CompanionReview& review);

struct PreparedCompanion {
  CompanionReview review;
  std::string world_file_given, world_id, destination_given;
  std::optional<std::string> branch_label;
  std::filesystem::path world_file;
  std::string world_hash;
  std::filesystem::path project;
  persistence::TransactionOwners owners;
  std::optional<std::filesystem::path> marker;
  std::vector<persistence::FileChange> files;
  std::vector<persistence::DirectoryChange> folders;
  std::map<std::string, std::optional<std::string>> expected;  // owner-relative path -> hash or absent
};

Result<PreparedCompanion> prepare_companion(const CompanionRequest& request);
Result<CompanionReview> commit_companion(const PreparedCompanion& prepared);

// The saved bible of the World and the content hash of its file, after the World's identity and
// branch label were found to be the ones the review showed.
struct SourceWorld {
  model::SeriesBible bible;
  std::string hash;
};
Result<SourceWorld> check_source_world(const std::filesystem::path& world_file, const std::string& world_id,
                                       const std::optional<std::string>& branch_label);

// Picture assets with sound, unique ids and file names, and every picture the book names present.
Result<void> check_companion_pictures(const model::Book& book);

}  // namespace sorvel::companion
