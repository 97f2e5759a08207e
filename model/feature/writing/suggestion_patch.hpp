// The records of suggested edits. The change a suggested edit makes to one section: the blocks it replaces and the blocks that
// take their place (kept as the JSON they were given), between the blocks just before and after
// the edited run. Only these five keys are accepted. Table in suggestion_patch.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "json/value.hpp"
#include "model/feature/writing/editorial.hpp"

namespace sorvel::model {

struct SuggestionPatch {
  std::string section_id;
  std::vector<json::Value> before;
  std::vector<json::Value> after;
  std::optional<std::string> preceding_id;
  std::optional<std::string> following_id;
  bool operator==(const SuggestionPatch&) const = default;
};
SORVEL_JSON_RECORD(SuggestionPatch);

// One suggested edit: who proposed it, its own revision (the proposer's, never changed by the
// store), its review state and the change. Every key required; unknown keys refused.
struct Suggestion {
  std::string id;
  std::uint64_t revision = 0;
  std::string author_key;
  std::string author_name;
  std::string created_at;
  std::string updated_at;
  Status status = Status::pending;
  SuggestionPatch patch;
  bool operator==(const Suggestion&) const = default;
};
SORVEL_JSON_RECORD(Suggestion);

// The root of `suggestions.json`.
struct Document {
  std::uint32_t version = 1;
  std::string book_id;
  std::uint64_t revision = 0;
  std::vector<Suggestion> suggestions;
  bool operator==(const Document&) const = default;
};
SORVEL_JSON_RECORD(Document);

// The key identifiers of the three records: the number of a key's field in its table, or the
// unknown-field error that lists every key of the record. Every reader of these records, from
// text or from a parsed value, finds its keys through them.
Result<std::size_t> match_suggestion_field(std::string_view key);
Result<std::size_t> suggestion_patch_field_from_key(std::string_view key);
Result<std::size_t> suggestions_document_field_from_key(std::string_view key);

// The document from the whole of a JSON text; white space may surround it, nothing else.
Result<Document> read_suggestions_document(std::string_view text);

}  // namespace sorvel::model
