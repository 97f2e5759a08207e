// `suggestions.json`: its size limit, its validation and its writing. A file that cannot be read
// or parsed stays in place and every operation on it fails; it is never moved or rewritten.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/feature/writing/suggestion_patch.hpp"
#include "src/persistence/suggestion_store/suggestion_context.hpp"

namespace sorvel::persistence {

inline constexpr std::uint64_t kSuggestionsByteLimit = 33554432;                // 32 MiB, both ways
inline constexpr std::uint64_t kSuggestionRevisionLimit = 9007199254740991ULL;  // 2^53 - 1

struct SuggestionsRead {
  model::Document document;
  std::optional<std::string> bytes;  // absent when there was no file
};

// At most 32 levels below the root, at most 2,000,000 values, no "__proto__", "constructor" or
// "prototype" key.
bool check_json_value_bounds(const json::Value& value);

// The document (or a fresh one for the context's book) and the bytes as read.
Result<SuggestionsRead> read_suggestions_file(const SuggestionStoreContext& context);

Result<void> validate_suggestions_document(const model::Document& document);

// Pretty text, refused beyond the byte limit.
Result<std::string> serialize_suggestions_document(const model::Document& document);
std::string serialize_suggestions_document_compact(const model::Document& document);
json::Value suggestions_document_to_value(const model::Document& document);

Result<void> save_suggestions_file(const std::filesystem::path& project_folder,
                                   const model::Document& document);

Result<std::uint64_t> next_suggestion_revision(std::uint64_t revision);

}  // namespace sorvel::persistence
