// The store operations of suggested edits, each one step under the storage lock: load, save the
// author's whole list (merged under revision checks), snapshot the book with its suggestions, and
// decide one suggestion (accepting applies its patch to the book in one transaction).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/feature/writing/suggestion_patch.hpp"
#include "src/persistence/files/reads/deadline_reads.hpp"

namespace sorvel::persistence {

struct SuggestionSnapshot {
  json::Value book;
  model::Document document;
};

// {"book":...,"document":...} as compact JSON.
std::string suggestion_snapshot_to_json(const SuggestionSnapshot& snapshot);

Result<model::Document> load_suggestions(const std::filesystem::path& folder);
// Also clears the recovered marker: the front end now holds the recovered book.
Result<SuggestionSnapshot> snapshot_suggestions(const std::filesystem::path& folder);
Result<model::Document> save_suggestions(const std::filesystem::path& folder, std::uint64_t expected_revision,
                                         const std::vector<model::Suggestion>& incoming);
Result<SuggestionSnapshot> decide_suggestion(const std::filesystem::path& folder,
                                             std::uint64_t expected_revision,
                                             const std::string& suggestion_id,
                                             std::uint64_t expected_suggestion_revision,
                                             model::Status decision, const json::Value& expected_book);

// The last step of the deadline-guarded open: a recovered book that opens cleanly is settled.
Result<void> settle_suggestion_recovery_on_open(const std::filesystem::path& folder,
                                                const ReadDeadline& deadline);

}  // namespace sorvel::persistence
