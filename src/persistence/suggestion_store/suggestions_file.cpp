/*
 * Reads, checks and writes a project's suggestions document, holding reading and saving to the
 * same byte limit. Reading goes from the file's size to its bytes, then UTF-8, parsing, validation
 * and last the book's identity; the first step that fails ends it with an error. Validation turns
 * the whole document into one JSON value to bound its shape, then checks the document's own fields
 * and each suggestion with its patch. Saving does not validate: it serializes, checks the size and
 * writes the file atomically.
 */
#include "src/persistence/suggestion_store/suggestions_file.hpp"

#include <unordered_set>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"
#include "src/domain/story_blocks/suggested_content.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_paths.hpp"
#include "src/persistence/suggestion_store/suggestion_patch_apply.hpp"
#include "src/persistence/suggestion_store/suggestion_recovery.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxDepth = 32;
constexpr std::size_t kMaxValues = 2000000;
constexpr std::size_t kMaxSuggestions = 10000;

// In JavaScript these names reach an object's prototype, so a document with such a key is refused
// whole, however deep the key stands. The match is exact, case included.
bool is_forbidden_key(std::string_view key) {
  return key == "__proto__" || key == "constructor" || key == "prototype";
}

}  // namespace

bool check_json_value_bounds(const json::Value& root) {
  // Depth-first with an explicit stack, so that deep input costs no native stack.
  std::vector<std::pair<const json::Value*, std::size_t>> pending{{&root, 0}};
  std::size_t count = 0;
  while (!pending.empty()) {
    // The pair is copied before the pop; a reference into the vector would dangle after it.
    auto [value, depth] = pending.back();
    pending.pop_back();
    // The root has depth 0, so a value at depth 32 passes and one at 33 fails. The count rises
    // before it is compared: value 2,000,000 is accepted, the next one refused.
    if (depth > kMaxDepth || ++count > kMaxValues) return false;
    if (value->is_array()) {
      for (const auto& element : value->as_array()) pending.emplace_back(&element, depth + 1);
    } else if (value->is_object()) {
      for (const auto& [key, member] : value->as_object()) {
        if (is_forbidden_key(key)) return false;
        pending.emplace_back(&member, depth + 1);
      }
    }
  }
  return true;
}

Result<void> validate_suggestions_document(const model::Document& document) {
  // Bounding the converted document covers the nested content of the patches too, before any patch
  // is validated.
  if (!check_json_value_bounds(suggestions_document_to_value(document))) {
    return make_error("The suggested edit contains unsupported or excessively nested data.");
  }
  if (document.version != 1) {
    return make_error("These suggested edits need a newer Sorvel version. Their file has not been changed.");
  }
  if (document.book_id.empty() || document.revision > kSuggestionRevisionLimit ||
      document.suggestions.size() > kMaxSuggestions) {
    return make_error("Invalid suggested-edits document or review limit exceeded.");
  }
  // The views borrow the ids from the document, which outlives the set.
  std::unordered_set<std::string_view> ids;
  for (const model::Suggestion& suggestion : document.suggestions) {
    // Insert answers false for an id already in the set, so two suggestions with the id "s1"
    // refuse the whole document. Lengths are in bytes. A suggestion's revision starts at 1, while
    // the document's own has only an upper bound here.
    const bool identity_ok = domain::is_valid_identifier_text(suggestion.id) &&
                             ids.insert(suggestion.id).second && !suggestion.author_key.empty() &&
                             suggestion.author_key.size() <= 256 && suggestion.author_name.size() <= 512 &&
                             suggestion.created_at.size() <= 100 && suggestion.updated_at.size() <= 100 &&
                             suggestion.revision >= 1 && suggestion.revision <= kSuggestionRevisionLimit;
    if (!identity_ok) return make_error("Invalid or duplicate suggested-edit identity or revision.");
    if (auto patch = validate_suggestion_patch(suggestion.patch); !patch) return patch;
  }
  return {};
}

Result<SuggestionsRead> read_suggestions_file(const SuggestionStoreContext& context) {
  auto path = resolve_project_child_path(context.project_folder, kSuggestionsFile, ChildKind::File);
  if (!path) return make_error(path.error_text());
  SuggestionsRead read;
  auto info = link_metadata(*path);
  if (!info) return std::move(info).take_error();
  if (!info->has_value()) {
    read.document.book_id = context.book_id;
    return read;
  }
  // Taken from the metadata, so an oversized file is refused before its bytes are loaded.
  if (static_cast<std::uint64_t>((*info)->st_size) > kSuggestionsByteLimit) {
    return make_error("The suggested-edits file exceeds the review storage limit.");
  }
  auto bytes = read_file(*path, FileKind::Record);
  if (!bytes) return std::move(bytes).take_error();
  auto document = json::is_valid_utf8(*bytes)
                      ? model::read_suggestions_document(*bytes)
                      : Result<model::Document>(make_error(std::string(json::kInvalidUtf8Stream)));
  if (!document) {
    return make_error("Suggested edits could not be read; the file has been preserved: " + document.error());
  }
  if (auto valid = validate_suggestions_document(*document); !valid) return std::move(valid).take_error();
  if (document->book_id != context.book_id) {
    return make_error(
        "These suggested edits belong to a different book or branch. The file has been preserved.");
  }
  read.document = std::move(*document);
  read.bytes = std::move(*bytes);
  return read;
}

Result<std::string> serialize_suggestions_document(const model::Document& document) {
  std::string text = json::write_pretty(document);
  // Measured on the pretty text that goes to disk: 33,554,432 bytes pass, one more fails.
  if (text.size() > kSuggestionsByteLimit)
    return make_error("The suggested edits exceed the review storage limit.");
  return text;
}

std::string serialize_suggestions_document_compact(const model::Document& document) {
  return json::write_compact(document);
}

json::Value suggestions_document_to_value(const model::Document& document) {
  return json::to_value(document);
}

Result<void> save_suggestions_file(const fs::path& project_folder, const model::Document& document) {
  auto text = serialize_suggestions_document(document);
  if (!text) return std::move(text).take_error();
  if (auto written = write_file_atomically(project_folder / kSuggestionsFile, *text); !written) {
    return make_error("Suggested edits could not be saved: " + written.error());
  }
  return {};
}

// 9007199254740990 still gives 9007199254740991; from there the next call is an error. Up to that
// value a double holds each integer exactly, so a JSON reader that keeps numbers as doubles cannot
// confuse two revisions.
Result<std::uint64_t> next_suggestion_revision(std::uint64_t revision) {
  if (revision >= kSuggestionRevisionLimit) return make_error("Suggested-edit revision limit reached.");
  return revision + 1;
}

}  // namespace sorvel::persistence
